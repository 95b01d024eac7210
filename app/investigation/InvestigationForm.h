#pragma once
// The investigation window's form: what to search, each field checked as it is left and
// again at Start, with what is wrong said beside it.
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

#include "SearchWorker.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QToolButton;

namespace varn {

// The values of the form as text, as the settings file keeps them.
struct TFormValues {
    QStringList Directories{};  // searched in this order
    QString NickName{}, ItemIds{}, ItemTypes{}, From{}, To{};
    TReportOptions Report{};
    QString AdenaMinutes{};
    bool Recursive = false, Archives = false, SkipBadLines = false, Watch = false;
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
    QString ProblemOf(const QWidget* field) const;

    // The folders: "Add…" chooses one, a double click edits one, "Remove" takes the selected out.
    QListWidget* Directories = nullptr;
    QToolButton* AddDirectory = nullptr;
    QToolButton* RemoveDirectory = nullptr;
    QCheckBox* Recursive = nullptr;
    QCheckBox* Archives = nullptr;
    QLineEdit* NickName = nullptr;   // one name, or several: "A, B"
    QLineEdit* ItemIds = nullptr;
    QLineEdit* ItemTypes = nullptr;
    QLineEdit* From = nullptr;
    QLineEdit* To = nullptr;
    QCheckBox* Options[6] = {};
    QLineEdit* AdenaMinutes = nullptr;
    QCheckBox* SkipBadLines = nullptr;
    QCheckBox* Watch = nullptr;

    // Appends a folder to the list (as "Add…" does, without its dialog).
    void AddDirectoryPath(const QString& path);

signals:
    void StartRequested();  // Enter in a box

private:
    QLabel* ProblemLabel(const QWidget* field) const;
    QString Check(const QWidget* field) const;  // the field's problem, empty when none
    void ShowCheck(QWidget* field);
    void PickDate(QLineEdit* field, QToolButton* button);
    QWidget* DateField(QLineEdit*& edit);
    QWidget* DirectoriesField();
    QStringList DirectoryTexts() const;
};

}  // namespace varn
