/*
 * Number and text fields that show a shortened form of a value without losing the value itself.
 * Each keeps the stored value beside the text shown for it; while the two texts still match, the
 * stored value is returned, and once they differ the typed text counts.
 */
#include "ui/fields.h"

#include <QDoubleValidator>
#include <QLocale>
#include <cmath>

namespace kv::qt {

QString format_number(double value) {
  // The bound also keeps the cast to long long in range: 295.0 gives "295", while 1e9 goes on to
  // the general form.
  if (std::isfinite(value) && value == std::trunc(value) && std::abs(value) < 1e9) {
    return QString::number(static_cast<long long>(value));
  }
  return QString::number(value, 'g', 6);
}

QString format_number(double value, int decimals) {
  if (!std::isfinite(value)) return format_number(value);
  QString text = QString::number(value, 'f', decimals);
  // Only digits after a point may be dropped, so "100" keeps its zeros. With 3 decimals, -1.3e-14
  // goes "-0.000", "-0.", "-0" and ends as "0".
  if (text.contains('.')) {
    while (text.endsWith('0')) text.chop(1);
    if (text.endsWith('.')) text.chop(1);
  }
  return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

int preferred_field_width(const QLineEdit& field) {
  return field.fontMetrics().horizontalAdvance(QStringLiteral("-1.23456e-05")) + 14;
}

NumberField::NumberField(QWidget* parent) : QLineEdit(parent) {
  auto* validator = new QDoubleValidator(this);
  validator->setNotation(QDoubleValidator::ScientificNotation);
  validator->setLocale(QLocale::c());
  setValidator(validator);
  setAlignment(Qt::AlignRight);
  setValue(0.0);
}

double NumberField::value() const {
  // After setValue(0.123456789) the field shows "0.123457", yet this returns all the digits. Text
  // that does not parse gives the stored value.
  if (text() == shown_) return value_;
  bool ok = false;
  const double typed = QLocale::c().toDouble(text().trimmed(), &ok);
  return ok ? typed : value_;
}

QSize NumberField::sizeHint() const {
  return {preferred_field_width(*this), QLineEdit::sizeHint().height()};
}

void NumberField::setValue(double value) {
  value_ = value;
  shown_ = decimals_ < 0 ? format_number(value) : format_number(value, decimals_);
  setText(shown_);
  setCursorPosition(0);
}

void NumberField::clearValue() {
  value_ = 0.0;
  shown_.clear();
  setText(shown_);
}

// Half-typed input ("1e", "-") that the validator holds back is dropped when the user
// leaves the field, so the field never shows a number other than the one it holds.
void NumberField::focusOutEvent(QFocusEvent* event) {
  if (!hasAcceptableInput()) setText(shown_);
  QLineEdit::focusOutEvent(event);
}

TextField::TextField(QWidget* parent) : QLineEdit(parent) {}

QSize TextField::sizeHint() const {
  return {preferred_field_width(*this), QLineEdit::sizeHint().height()};
}

QString TextField::storedText() const { return text() == shown_ ? stored_ : text(); }

void TextField::setStoredText(const QString& text) {
  stored_ = text;
  setText(text.simplified());
  // Qualified because the parameter hides text(); it reads back what the line edit really holds.
  shown_ = QLineEdit::text();
  setCursorPosition(0);
}

}  // namespace kv::qt
