// The main window's date field: typed dates are taken whole ("2026.12.31",
// "2026-12-31", "2026/12/31", "20261231", "2026年12月31日") instead of
// section by section, shown as yyyy.MM.dd, and a text that is no date stays
// on screen marked as wrong rather than turning into some other date.
#pragma once

#include <QDate>
#include <QString>
#include <QWidget>

class QCalendarWidget;
class QLineEdit;
class QToolButton;

namespace app {

// The date a clerk typed, or an invalid QDate when the text is not a date of
// the years 1900 to 2999.
QDate ParseTypedDate(const QString& text);

class TDatePicker : public QWidget {
 public:
  explicit TDatePicker(QWidget* parent = nullptr);

  // The last accepted date; while the text is wrong it is not what is shown.
  QDate date() const { return date_; }
  void setDate(const QDate& date);
  // Takes the typed text: true when it is a date (now date()), false when it
  // is not (the field is marked and keeps the text).
  bool Commit();
  bool TextIsValid() const { return valid_; }
  QLineEdit* lineEdit() const { return edit_; }
  // The drop-down calendar (Alt+Down, F4 or the button).
  void ShowCalendar();
  QCalendarWidget* Calendar() const { return calendar_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowDate();
  void MarkValid(bool valid);

  QLineEdit* edit_;
  QToolButton* button_;
  QWidget* popup_ = nullptr;
  QCalendarWidget* calendar_ = nullptr;
  QDate date_;
  bool valid_ = true;
};

}  // namespace app
