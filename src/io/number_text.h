// The number text of the file formats lives with the formats shared with the solver programs.
#pragma once

#include "formats/number_text.h"
