/*
 * Shows curves as a read-only grid and copies them as tab-separated text. A small Qt model holds
 * one table; show() and update() replace that table whole, and both the view and the Copy button
 * read it from there, so the clipboard gets what was set last, scrolled into view or not. update()
 * serves a window that is already open; a closed one gets its table from show().
 */
#include "ui/curve_table_window.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "panels/curve_table.h"
#include "ui/panel_layout.h"
#include "ui/qt_text.h"

namespace kv::qt {
namespace {

// The table's texts as Qt's item views read them, right-aligned like numbers in a sheet.
class CurveTableModel final : public QAbstractTableModel {
 public:
  using QAbstractTableModel::QAbstractTableModel;

  void set(TableContent table) {
    // The new table may have other numbers of rows and columns, so the swap stands between the two
    // reset calls: the view then drops its old indexes and asks for the sizes again.
    beginResetModel();
    table_ = std::move(table);
    endResetModel();
  }
  const TableContent& table() const { return table_; }

  int rowCount(const QModelIndex& parent) const override {
    // A valid parent is a cell, and cells have no children in a flat table, hence 0.
    return parent.isValid() ? 0 : static_cast<int>(table_.rows.size());
  }
  int columnCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : static_cast<int>(table_.headers.size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    const auto& cells = table_.rows[static_cast<std::size_t>(index.row())].cells;
    const auto column = static_cast<std::size_t>(index.column());
    // A row may hold fewer cells than there are headers: with 3 headers and 2 cells, column 2
    // reads as empty text instead of past the end.
    return column < cells.size() ? to_qstring(cells[column]) : QString();
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (role != Qt::DisplayRole) return {};
    // Sections count from 0, the row labels from 1.
    if (orientation == Qt::Vertical) return section + 1;
    return to_qstring(table_.headers[static_cast<std::size_t>(section)]);
  }

 private:
  TableContent table_;
};

constexpr QSize kInitialSize(760, 420);  // px; bounded by the screen when shown

}  // namespace

// window_ is declared first in the class and so is set first; the view and the model take it as
// their Qt parent, which deletes them.
CurveTableWindow::CurveTableWindow(QWidget* owner)
    : window_(new PanelWindow(owner, QStringLiteral("Data table"))),
      view_(new QTableView(window_)),
      model_(new CurveTableModel(window_)) {
  auto* layout = new QVBoxLayout(window_->body());
  layout->setContentsMargins(6, 6, 6, 0);
  view_->setModel(model_);
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_->setAlternatingRowColors(true);
  view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 4);
  view_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  layout->addWidget(view_);

  auto* copy = new QPushButton(QStringLiteral("Copy"));
  copy->setToolTip(QStringLiteral(
      "Copies the whole table, headers included, as tab-separated text for a spreadsheet."));
  auto* close = new QPushButton(QStringLiteral("Close"));
  window_->add_buttons({copy, close});
  QObject::connect(copy, &QPushButton::clicked, window_, [this] { copy_to_clipboard(); });
  QObject::connect(close, &QPushButton::clicked, window_, [this] { window_->hide(); });
  window_->resize(kInitialSize);
}

void CurveTableWindow::show(TableContent table) {
  // The cast holds because the constructor sets model_ to a CurveTableModel and nothing changes it
  // later.
  static_cast<CurveTableModel*>(model_)->set(std::move(table));
  window_->show();
  window_->raise();
  window_->activateWindow();
}

void CurveTableWindow::update(TableContent table) {
  if (is_open()) static_cast<CurveTableModel*>(model_)->set(std::move(table));
}

bool CurveTableWindow::is_open() const { return window_->isVisible(); }

QString CurveTableWindow::copy_to_clipboard() const {
  const QString text =
      to_qstring(tab_separated(static_cast<const CurveTableModel*>(model_)->table()));
  QApplication::clipboard()->setText(text);
  return text;
}

}  // namespace kv::qt
