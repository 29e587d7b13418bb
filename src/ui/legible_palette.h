// Colours of dimmed texts (dimmed controls, unit hints) dark enough to read: a contrast of at
// least 4.5:1 against the backgrounds they stand on.
#pragma once

#include <QColor>
#include <QPalette>

namespace kv::qt {

// The contrast ratio of two colours, (L1 + 0.05) / (L2 + 0.05) of their relative luminances.
double contrast_ratio(const QColor& a, const QColor& b);

// `base` with its dimmed text roles darkened until each reads at 4.5:1 or more against the
// window, field and button backgrounds.
QPalette legible_palette(QPalette base);

}  // namespace kv::qt
