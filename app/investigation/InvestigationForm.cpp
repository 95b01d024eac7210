/*
 * Builds the investigation window's search form and turns what is typed into a search request.
 * Each checked field is paired with a red label beside it, which it finds through a dynamic
 * property. Check tells what is wrong with one field, and ShowCheck shows that, together with the
 * problems of fields that depend on it. Request checks every field, focuses the first one it
 * refuses, and otherwise converts the values to the logs' code page and file-system paths. Values
 * and SetValues copy the form to and from TFormValues, and kOptionBoxes maps the report boxes to
 * their options by position.
 */
#include "InvestigationForm.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include "Dialogs.h"
#include "ItemTypeText.h"
#include "LogDate.h"
#include "OptionValues.h"

namespace varn {

namespace {

// The property under which each field passed to row() as checked holds its problem label.
// ProblemLabel reads it back, and is called only for those fields.
constexpr const char* kProblemProperty = "varnProblemLabel";
// The format PickDate writes, in the day/month/year order the placeholder and Check's message ask
// for.
constexpr const char* kDateFormat = "dd/MM/yyyy";

// The option boxes' captions, as the main window shows them, with the option each sets.
struct TOptionBox {
    const char* Caption;
    bool TReportOptions::*Option;
};
// The order matches Options[0] to Options[5]: Values and SetValues pair box i with entry i.
constexpr TOptionBox kOptionBoxes[] = {
    {"drop/get", &TReportOptions::DropGet},     {"deleted/deposit", &TReportOptions::DeletedDeposit},
    {"buy/sell", &TReportOptions::BuySell},     {"trade/prv.store", &TReportOptions::TradeStore},
    {"related", &TReportOptions::Related},      {"get adena", &TReportOptions::GetAdena}};

std::optional<TLogDate> DateOf(const QLineEdit* edit) {
    return ParseLogDate(edit->text().trimmed().toStdString());
}

// The ids as typed, blanks allowed round the commas.
cli::TOptionValue<std::vector<std::int32_t>> IdsOf(const QLineEdit* edit) {
    // Only spaces are removed, so "1, 2" reaches ParseItemIds as "1,2".
    QString text = edit->text();
    text.remove(u' ');
    return cli::ParseItemIds(text.toStdString());
}

}  // namespace

TInvestigationForm::TInvestigationForm(QWidget* parent) : QWidget(parent) {
    auto* layout = new QFormLayout(this);
    layout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    // field is what the row shows; checked is the widget that is validated and gets the problem
    // label. For the directories and dates, that widget sits inside field. With checked null, the
    // row has no label.
    const auto row = [&](const QString& label, QWidget* field, QWidget* checked) {
        auto* line = new QHBoxLayout;
        line->addWidget(field, 1);
        if (checked) {
            auto* problem = new QLabel(this);
            problem->setStyleSheet(QStringLiteral("color: #b00000"));
            problem->setWordWrap(true);
            // Its width is the row's to give: a wrapped label asks for as much as 80 average
            // characters, which with some fonts (Windows' under wine) widened the window past the screen.
            problem->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            line->addWidget(problem, 1);
            checked->setProperty(kProblemProperty, QVariant::fromValue(static_cast<QObject*>(problem)));
            if (auto* edit = qobject_cast<QLineEdit*>(checked)) {
                // The line is checked when it loses focus or Enter is pressed. The directory list
                // is not a line edit: it is checked from its own item and button signals.
                connect(edit, &QLineEdit::editingFinished, this, [this, edit] { ShowCheck(edit); });
                connect(edit, &QLineEdit::returnPressed, this, &TInvestigationForm::StartRequested);
            }
        }
        auto* caption = new QLabel(label, this);
        caption->setBuddy(checked ? checked : field);  // Alt and the underlined letter go to the box
        layout->addRow(caption, line);
    };
    // Puts the boxes on one row widget, left-aligned by the trailing stretch.
    const auto checkBoxes = [&](std::initializer_list<QCheckBox*> boxes) {
        auto* line = new QWidget(this);
        auto* boxLine = new QHBoxLayout(line);
        boxLine->setContentsMargins(0, 0, 0, 0);
        for (QCheckBox* box : boxes) {
            box->setParent(line);
            boxLine->addWidget(box);
        }
        boxLine->addStretch();
        return line;
    };

    QWidget* directories = DirectoriesField();  // sets Directories before row() reads it
    row(QStringLiteral("&Directories:"), directories, Directories);

    NickName = new QLineEdit(this);
    NickName->setPlaceholderText(QStringLiteral("every character; several: Stalker, Borin"));
    row(QStringLiteral("&Nicknames:"), NickName, NickName);
    ItemIds = new QLineEdit(this);
    ItemIds->setPlaceholderText(QStringLiteral("an item's history: 268430001, 268430002"));
    row(QStringLiteral("Item &ids:"), ItemIds, ItemIds);
    ItemTypes = new QLineEdit(this);
    ItemTypes->setPlaceholderText(QStringLiteral("all: or 80, 2626, 365"));
    row(QStringLiteral("Item &types:"), ItemTypes, ItemTypes);
    QWidget* from = DateField(From);  // sets From before row() reads it
    row(QStringLiteral("&From:"), from, From);
    QWidget* to = DateField(To);
    row(QStringLiteral("T&o:"), to, To);

    // All six report boxes start checked.
    for (int i = 0; i < 6; ++i) {
        Options[i] = new QCheckBox(QString::fromLatin1(kOptionBoxes[i].Caption), this);
        Options[i]->setChecked(true);
    }
    row(QStringLiteral("Report:"), checkBoxes({Options[0], Options[1], Options[2], Options[3], Options[4], Options[5]}),
        nullptr);
    // The minutes, and the choices of how the logs are read, on one line.
    auto* reading = new QWidget(this);
    auto* readingLine = new QHBoxLayout(reading);
    readingLine->setContentsMargins(0, 0, 0, 0);
    AdenaMinutes = new QLineEdit(reading);
    AdenaMinutes->setPlaceholderText(QStringLiteral("to the end"));
    // Wide enough for its placeholder and a few digits, not for the line. (Measured on text:
    // a font's average character width can be far off, e.g. wine's Tahoma under FreeType.)
    AdenaMinutes->setFixedWidth(
        AdenaMinutes->fontMetrics().horizontalAdvance(AdenaMinutes->placeholderText() + QStringLiteral("000")) + 12);
    SkipBadLines = new QCheckBox(QStringLiteral("skip lines with a &bad date"), reading);
    Watch = new QCheckBox(QStringLiteral("&watch what the server writes after the last line"), reading);
    Watch->setToolTip(QStringLiteral("The search goes on until Stop: lines the server adds are searched as they are "
                                     "completed, and a warning while this window is behind another is announced"));
    readingLine->addWidget(AdenaMinutes);
    readingLine->addWidget(SkipBadLines);
    readingLine->addWidget(Watch);
    readingLine->addStretch();
    // The problem label sits beside the whole reading line, but it is the minutes that are
    // checked.
    row(QStringLiteral("&Adena followed (minutes):"), reading, AdenaMinutes);
}

QWidget* TInvestigationForm::DirectoriesField() {
    auto* box = new QWidget(this);
    auto* line = new QHBoxLayout(box);
    line->setContentsMargins(0, 0, 0, 0);
    Directories = new QListWidget(box);
    Directories->setToolTip(QStringLiteral("The folders with the *cached*.log files, searched in this order"));
    // Room for three folders; the list scrolls past them.
    Directories->setMaximumHeight(Directories->fontMetrics().lineSpacing() * 3 + 2 * Directories->frameWidth() + 6);
    auto* buttons = new QVBoxLayout;
    AddDirectory = new QToolButton(box);
    AddDirectory->setText(QStringLiteral("Add\u2026"));
    AddDirectory->setToolTip(QStringLiteral("Choose a folder to search"));
    RemoveDirectory = new QToolButton(box);
    RemoveDirectory->setText(QStringLiteral("Remove"));
    RemoveDirectory->setToolTip(QStringLiteral("Take the selected folder out of the search"));
    for (QToolButton* button : {AddDirectory, RemoveDirectory}) {
        button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        buttons->addWidget(button);
    }
    buttons->addStretch();
    auto* choices = new QVBoxLayout;
    Recursive = new QCheckBox(QStringLiteral("with &sub-folders"), box);
    Archives = new QCheckBox(QStringLiteral("with &archives (.log.gz)"), box);
    choices->addWidget(Recursive);
    choices->addWidget(Archives);
    choices->addStretch();
    line->addWidget(Directories, 1);
    line->addLayout(buttons);
    line->addLayout(choices);
    connect(AddDirectory, &QToolButton::clicked, this, [this] {
        const QListWidgetItem* current = Directories->currentItem();
        // The chooser starts at the selected folder. An empty result, such as a cancelled choice,
        // adds nothing.
        const QString dir = SelectDirectory(this, current ? current->text() : QString());
        if (!dir.isEmpty()) AddDirectoryPath(QDir::toNativeSeparators(dir));
    });
    connect(RemoveDirectory, &QToolButton::clicked, this, [this] {
        // Deleting a list item removes it from the list; with nothing selected, this deletes null
        // and the list is only checked again.
        delete Directories->currentItem();
        ShowCheck(Directories);
    });
    // Items are editable, so an edit in place is checked at once.
    connect(Directories, &QListWidget::itemChanged, this, [this] { ShowCheck(Directories); });
    return box;
}

void TInvestigationForm::AddDirectoryPath(const QString& path) {
    auto* item = new QListWidgetItem(path, Directories);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    // The new folder becomes current, so the next Add starts from it.
    Directories->setCurrentItem(item);
    ShowCheck(Directories);
}

QStringList TInvestigationForm::DirectoryTexts() const {
    QStringList dirs;
    for (int i = 0; i < Directories->count(); ++i)
        if (const QString dir = Directories->item(i)->text().trimmed(); !dir.isEmpty()) dirs.append(dir);
    return dirs;
}

QWidget* TInvestigationForm::DateField(QLineEdit*& edit) {
    auto* box = new QWidget(this);
    auto* line = new QHBoxLayout(box);
    line->setContentsMargins(0, 0, 0, 0);
    edit = new QLineEdit(box);
    edit->setPlaceholderText(QStringLiteral("DD/MM/YYYY"));
    auto* pick = new QToolButton(box);
    pick->setText(QStringLiteral("\u25be"));
    pick->setToolTip(QStringLiteral("Choose the day"));
    line->addWidget(edit, 1);
    line->addWidget(pick);
    // The button's lambda captures the created edit itself, so it keeps working with the box it
    // belongs to.
    QLineEdit* field = edit;
    connect(pick, &QToolButton::clicked, this, [this, field, pick] { PickDate(field, pick); });
    return box;
}

void TInvestigationForm::PickDate(QLineEdit* field, QToolButton* button) {
    QMenu menu(this);
    auto* calendar = new QCalendarWidget(&menu);
    // A text that is not a date leaves the calendar on its own default day.
    if (const auto date = DateOf(field)) calendar->setSelectedDate(QDate(date->Year, date->Month, date->Day));
    auto* action = new QWidgetAction(&menu);
    action->setDefaultWidget(calendar);
    menu.addAction(action);
    // The menu is a local, so capturing by reference holds: exec blocks until the menu closes, and
    // the connection ends with the menu.
    connect(calendar, &QCalendarWidget::clicked, &menu, [&](QDate date) {
        field->setText(date.toString(QString::fromLatin1(kDateFormat)));
        menu.close();
    });
    // Opens below the button's lower-left corner.
    menu.exec(button->mapToGlobal(QPoint(0, button->height())));
    // Runs even when the menu is dismissed without a pick, so the label always matches the text.
    ShowCheck(field);
}

TFormValues TInvestigationForm::Values() const {
    // The values follow TFormValues' member order. Report is left empty here and filled from the
    // boxes on the next line.
    TFormValues values{DirectoryTexts(), NickName->text(), ItemIds->text(), ItemTypes->text(), From->text(), To->text(),
                       {}, AdenaMinutes->text(), Recursive->isChecked(), Archives->isChecked(),
                       SkipBadLines->isChecked(), Watch->isChecked()};
    for (int i = 0; i < 6; ++i) values.Report.*kOptionBoxes[i].Option = Options[i]->isChecked();
    return values;
}

void TInvestigationForm::SetValues(const TFormValues& values) {
    Directories->clear();
    for (const QString& dir : values.Directories) AddDirectoryPath(dir);
    NickName->setText(values.NickName);
    ItemIds->setText(values.ItemIds);
    ItemTypes->setText(values.ItemTypes);
    From->setText(values.From);
    To->setText(values.To);
    for (int i = 0; i < 6; ++i) Options[i]->setChecked(values.Report.*kOptionBoxes[i].Option);
    AdenaMinutes->setText(values.AdenaMinutes);
    Recursive->setChecked(values.Recursive);
    Archives->setChecked(values.Archives);
    SkipBadLines->setChecked(values.SkipBadLines);
    Watch->setChecked(values.Watch);
    ProblemLabel(Directories)->clear();  // told when it is left or at Start, not as the window opens
}

QLabel* TInvestigationForm::ProblemLabel(const QWidget* field) const {
    return qobject_cast<QLabel*>(field->property(kProblemProperty).value<QObject*>());
}

QString TInvestigationForm::ProblemOf(const QWidget* field) const { return ProblemLabel(field)->text(); }

// Returns the problem as one sentence, or an empty string when the field is fine. The cli parsers'
// messages carry their option's name, such as "--nick: ", which is removed here.
QString TInvestigationForm::Check(const QWidget* field) const {
    if (field == Directories) {
        const QStringList dirs = DirectoryTexts();
        if (dirs.isEmpty()) return QStringLiteral("Enter the directory with Cached *.log files");
        for (const QString& dir : dirs) {
            const QFileInfo info(dir);
            // Only the first folder that is missing or not a directory is reported.
            if (!info.exists()) return QStringLiteral("No such directory: %1").arg(dir);
            if (!info.isDir()) return QStringLiteral("Not a directory: %1").arg(dir);
        }
        return {};
    }
    const auto* edit = qobject_cast<const QLineEdit*>(field);
    const QString text = edit ? edit->text().trimmed() : QString();
    if (field == ItemIds) {
        if (text.isEmpty()) return {};
        const auto ids = IdsOf(ItemIds);
        if (!ids.Error.empty()) return QString::fromStdString(ids.Error).remove(QStringLiteral("--item: "));
        return {};
    }
    if (field == NickName) {
        // The nickname check depends on the ids box, which is why ShowCheck checks the nickname
        // again after the ids change.
        if (!text.isEmpty() && !ItemIds->text().trimmed().isEmpty())
            return QStringLiteral("A history of item ids is everyone's: leave the nickname or the ids empty");
        const auto names = cli::ParseNickNames({text.toStdString()});
        if (!names.Error.empty()) return QString::fromStdString(names.Error).remove(QStringLiteral("--nick: "));
        return {};
    }
    if (field == AdenaMinutes) {
        if (text.isEmpty()) return {};
        const auto minutes = cli::ParseAdenaMinutes(text.toStdString());
        if (!minutes.Error.empty()) return QString::fromStdString(minutes.Error).remove(QStringLiteral("--adena-minutes: "));
        return {};
    }
    if (field == ItemTypes) {
        // This can only warn: Request reports ignored item types but does not refuse them.
        const std::string message = IgnoredItemTypesMessage(ReadItemTypeText(text.toStdString()));
        return QString::fromStdString(message);
    }
    if (field == From || field == To) {
        if (text.isEmpty()) return {};
        const auto date = DateOf(edit);
        if (!date) return QStringLiteral("\"%1\" is not a date (DD/MM/YYYY, e.g. 01/11/2026)").arg(text);
        // The same day in both boxes is allowed; only a From after To is a problem, and it is
        // shown under To.
        if (field == To)
            if (const auto from = DateOf(From); from && from->Key() > date->Key())
                return QStringLiteral("\"to\" is before \"from\"");
        return {};
    }
    return {};
}

void TInvestigationForm::ShowCheck(QWidget* field) {
    ProblemLabel(field)->setText(Check(field));
    // A change to From can make or clear To's ordering problem, so To is checked again too.
    if (field == From) ProblemLabel(To)->setText(Check(To));
    if (field == ItemIds) ProblemLabel(NickName)->setText(Check(NickName));
}

std::optional<TSearchRequest> TInvestigationForm::Request() {
    QWidget* firstBad = nullptr;
    // Every field is checked and shown, not just the first bad one, so all problems appear at
    // once.
    for (QWidget* field : std::initializer_list<QWidget*>{Directories, NickName, ItemIds, ItemTypes, From, To, AdenaMinutes}) {
        const QString problem = Check(field);
        ProblemLabel(field)->setText(problem);
        // Ignored item types are told of, not refused: the search goes on without them.
        if (!problem.isEmpty() && field != ItemTypes && !firstBad) firstBad = field;
    }
    if (firstBad) {
        firstBad->setFocus();
        return std::nullopt;
    }
    const TFormValues values = Values();
    TSearchRequest request;
    for (const QString& dir : values.Directories) {
        // cleanPath drops doubled and trailing separators before the path becomes file-system
        // text.
        std::string path = ToFileSystemText(QDir::cleanPath(dir));
        if (request.Dir.empty()) request.Dir = std::move(path);
        else request.MoreDirs.push_back(std::move(path));
    }
    request.Recursive = values.Recursive;
    request.Archives = values.Archives;
    request.Watch = values.Watch;
    const TCodePage& codePage = LogCodePage();
    // The nicknames and item types are converted to the logs' code page, so they compare with the
    // bytes of the log lines.
    request.Options.NickName = codePage.FromUtf8(cli::ParseNickNames({values.NickName.trimmed().toStdString()}).Value);
    request.Options.ItemTypes = codePage.FromUtf8(values.ItemTypes.toStdString());
    request.Options.Report = values.Report;
    request.Options.CodePage = codePage;
    // The ids and minutes are parsed only when typed, so an empty box leaves the options at their
    // default. The checks above have already passed, so Value holds what was typed.
    if (!values.ItemIds.trimmed().isEmpty()) request.Options.ItemIds = IdsOf(ItemIds).Value;
    request.Options.From = DateOf(From);
    request.Options.To = DateOf(To);
    if (!values.AdenaMinutes.trimmed().isEmpty())
        request.Options.AdenaMinutes = cli::ParseAdenaMinutes(values.AdenaMinutes.trimmed().toStdString()).Value;
    request.Options.SkipBadLines = values.SkipBadLines;
    request.Options.DropOrigins = true;  // for the evidence pane
    // The summary needs a nickname, and it is not made for an item history.
    request.Summary = !request.Options.NickName.empty() && request.Options.ItemIds.empty();
    return request;
}

}  // namespace varn
