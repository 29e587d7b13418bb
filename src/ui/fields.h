// Line-edit fields of the panels: a number field that keeps the exact value it was given
// while showing it in a short scientific form, and a text field that keeps its exact text.
#pragma once

#include <QLineEdit>
#include <QSize>
#include <QString>

namespace kv::qt {

// The width a field asks for: room for a number such as -1.23456e-05.
int preferred_field_width(const QLineEdit& field);

// The text a number field shows: integers as they are, everything else with six
// significant digits, switching to exponent form for very small or large magnitudes.
QString format_number(double value);

// The text of a number rounded to `decimals` places: trailing zeros dropped, and a value
// that rounds to zero shown as "0" (a reversal potential of -1.3e-14 mV reads as 0).
QString format_number(double value, int decimals);

// Holds a double. Until the user edits the text, value() returns exactly what setValue()
// stored, so a value passes through the panel without losing digits.
class NumberField final : public QLineEdit {
 public:
  explicit NumberField(QWidget* parent = nullptr);
  double value() const;
  void setValue(double value);
  // Shows nothing; value() returns 0 until a value is set or typed.
  void clearValue();
  // Shows values rounded to this many decimal places; value() still returns them exactly.
  void setShownDecimals(int decimals) { decimals_ = decimals; }
  QSize sizeHint() const override;

 protected:
  void focusOutEvent(QFocusEvent* event) override;

 private:
  double value_ = 0.0;
  QString shown_;
  int decimals_ = -1;  // below 0: six significant digits
};

// Holds a text. Texts a line edit cannot show (line ends) are shown simplified; text()
// still returns the stored text until the user edits the field.
class TextField final : public QLineEdit {
 public:
  explicit TextField(QWidget* parent = nullptr);
  QString storedText() const;
  void setStoredText(const QString& text);
  QSize sizeHint() const override;

 private:
  QString stored_;
  QString shown_;
};

}  // namespace kv::qt
