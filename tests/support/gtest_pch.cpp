// Owner of the GoogleTest precompiled header that every test executable reuses.
