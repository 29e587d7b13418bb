/*
 * Darkens dimmed text colours of a palette until they stand out from their backgrounds.
 * legible_palette() picks the roles and backgrounds, readable_on() lowers the colour step by step,
 * and contrast_ratio() is the measure that ends the search.
 */
#include "ui/legible_palette.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace kv::qt {
namespace {

constexpr double kLeastContrast = 4.5;  // readable text

// Relative luminance of an sRGB colour.
double luminance(const QColor& c) {
  const auto linear = [](double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

// The colour darkened in small steps until it reads against every background.
QColor readable_on(QColor text, std::initializer_list<QColor> backgrounds) {
  const auto readable = [&](const QColor& c) {
    return std::all_of(backgrounds.begin(), backgrounds.end(),
                       [&](const QColor& bg) { return contrast_ratio(c, bg) >= kLeastContrast; });
  };
  // Each step takes 4 off the 8-bit channels, stopping at 0, so the loop ends after 64 steps at
  // most. Grey 160 on white has a contrast of about 2.6 and passes after 11 steps, at grey 116.
  while (!readable(text) && (text.red() > 0 || text.green() > 0 || text.blue() > 0)) {
    text = QColor(std::max(0, text.red() - 4), std::max(0, text.green() - 4),
                  std::max(0, text.blue() - 4));
  }
  return text;
}

}  // namespace

double contrast_ratio(const QColor& a, const QColor& b) {
  const double la = luminance(a), lb = luminance(b);
  // The lighter colour goes on top, so the order of the arguments does not matter: equal colours
  // give 1, black and white 21.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QPalette legible_palette(QPalette base) {
  // Read once before the loop; the loop changes text roles only, so these stay valid.
  const std::initializer_list<QColor> backgrounds = {
      base.color(QPalette::Disabled, QPalette::Window),
      base.color(QPalette::Disabled, QPalette::Base),
      base.color(QPalette::Disabled, QPalette::Button)};
  for (const QPalette::ColorRole role :
       {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::PlaceholderText}) {
    base.setColor(QPalette::Disabled, role,
                  readable_on(base.color(QPalette::Disabled, role), backgrounds));
  }
  // Placeholder text of enabled fields stands on the field background alone, so only that one of
  // its own group is tested.
  base.setColor(QPalette::Active, QPalette::PlaceholderText,
                readable_on(base.color(QPalette::Active, QPalette::PlaceholderText),
                            {base.color(QPalette::Active, QPalette::Base)}));
  base.setColor(QPalette::Inactive, QPalette::PlaceholderText,
                readable_on(base.color(QPalette::Inactive, QPalette::PlaceholderText),
                            {base.color(QPalette::Inactive, QPalette::Base)}));
  return base;
}

}  // namespace kv::qt
