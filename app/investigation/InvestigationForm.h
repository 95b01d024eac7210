#pragma once
// The investigation window's form: what to search, each field checked as it is left and
// again at Start, with what is wrong said beside it.
#include <QString>
#include <QWidget>

#include <optional>

#include "SearchWorker.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace varn {

class TIniFile;

// The values of the form as text, as the settings file keeps them.
struct TFormValues {
    QString Directory, NickName, ItemIds, ItemTypes, From, To;
    TReportOptions Report;
};

class TInvestigationForm : public QWidget {
    Q_OBJECT
public:
    explicit TInvestigationForm(QWidget* parent = nullptr);

    TFormValues Values() const;
    void SetValues(const TFormValues& values);

    // Checks every field and shows what is wrong beside it; the search when all are right.
    std::optional<TSearchRequest> Request();
    // The problem shown beside a field (empty when none): for tests and the status line.
    QString ProblemOf(const QLineEdit* field) const;

    QLineEdit* Directory = nullptr;
    QToolButton* Browse = nullptr;
    QLineEdit* NickName = nullptr;
    QLineEdit* ItemIds = nullptr;
    QLineEdit* ItemTypes = nullptr;
    QLineEdit* From = nullptr;
    QLineEdit* To = nullptr;
    QCheckBox* Options[6] = {};

signals:
    void StartRequested();  // Enter in a box

private:
    QLabel* ProblemLabel(const QLineEdit* field) const;
    QString Check(const QLineEdit* field) const;  // the field's problem, empty when none
    void ShowCheck(QLineEdit* field);
    void PickDate(QLineEdit* field, QToolButton* button);
    QWidget* DateField(QLineEdit*& edit);
};

}  // namespace varn
