#include "InvestigationForm.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QWidgetAction>

#include "Dialogs.h"
#include "ItemTypeText.h"
#include "LogDate.h"
#include "OptionValues.h"

namespace varn {

namespace {

constexpr const char* kProblemProperty = "varnProblemLabel";
constexpr const char* kDateFormat = "dd/MM/yyyy";

// The option boxes' captions, as the main window shows them, with the option each sets.
struct TOptionBox {
    const char* Caption;
    bool TReportOptions::*Option;
};
constexpr TOptionBox kOptionBoxes[] = {
    {"drop/get", &TReportOptions::DropGet},     {"deleted/deposit", &TReportOptions::DeletedDeposit},
    {"buy/sell", &TReportOptions::BuySell},     {"trade/prv.store", &TReportOptions::TradeStore},
    {"related", &TReportOptions::Related},      {"get adena", &TReportOptions::GetAdena}};

std::optional<TLogDate> DateOf(const QLineEdit* edit) {
    return ParseLogDate(edit->text().trimmed().toStdString());
}

// The ids as typed, blanks allowed round the commas.
cli::TOptionValue<std::vector<std::int32_t>> IdsOf(const QLineEdit* edit) {
    QString text = edit->text();
    text.remove(u' ');
    return cli::ParseItemIds(text.toStdString());
}

}  // namespace

TInvestigationForm::TInvestigationForm(QWidget* parent) : QWidget(parent) {
    auto* layout = new QFormLayout(this);
    layout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    const auto row = [&](const QString& label, QWidget* field, QLineEdit* checked) {
        auto* line = new QHBoxLayout;
        line->addWidget(field, 1);
        if (checked) {
            auto* problem = new QLabel(this);
            problem->setStyleSheet(QStringLiteral("color: #b00000"));
            problem->setWordWrap(true);
            line->addWidget(problem, 1);
            checked->setProperty(kProblemProperty, QVariant::fromValue(static_cast<QObject*>(problem)));
            connect(checked, &QLineEdit::editingFinished, this, [this, checked] { ShowCheck(checked); });
            connect(checked, &QLineEdit::returnPressed, this, &TInvestigationForm::StartRequested);
        }
        auto* caption = new QLabel(label, this);
        caption->setBuddy(checked ? checked : field);  // Alt and the underlined letter go to the box
        layout->addRow(caption, line);
    };

    auto* directory = new QWidget(this);
    auto* directoryLine = new QHBoxLayout(directory);
    directoryLine->setContentsMargins(0, 0, 0, 0);
    Directory = new QLineEdit(directory);
    Directory->setPlaceholderText(QStringLiteral("the folder with the *cached*.log files"));
    Browse = new QToolButton(directory);
    Browse->setText(QStringLiteral("\u2026"));
    Browse->setToolTip(QStringLiteral("Choose the folder"));
    directoryLine->addWidget(Directory, 1);
    directoryLine->addWidget(Browse);
    connect(Browse, &QToolButton::clicked, this, [this] {
        const QString dir = SelectDirectory(this, Directory->text());
        if (!dir.isEmpty()) Directory->setText(QDir::toNativeSeparators(dir));
        ShowCheck(Directory);
    });
    row(QStringLiteral("&Directory:"), directory, Directory);

    NickName = new QLineEdit(this);
    NickName->setPlaceholderText(QStringLiteral("every character"));
    row(QStringLiteral("&Nickname:"), NickName, NickName);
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

    auto* options = new QWidget(this);
    auto* optionLine = new QHBoxLayout(options);
    optionLine->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 6; ++i) {
        Options[i] = new QCheckBox(QString::fromLatin1(kOptionBoxes[i].Caption), options);
        Options[i]->setChecked(true);
        optionLine->addWidget(Options[i]);
    }
    optionLine->addStretch();
    row(QStringLiteral("Report:"), options, nullptr);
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
    QLineEdit* field = edit;
    connect(pick, &QToolButton::clicked, this, [this, field, pick] { PickDate(field, pick); });
    return box;
}

void TInvestigationForm::PickDate(QLineEdit* field, QToolButton* button) {
    QMenu menu(this);
    auto* calendar = new QCalendarWidget(&menu);
    if (const auto date = DateOf(field)) calendar->setSelectedDate(QDate(date->Year, date->Month, date->Day));
    auto* action = new QWidgetAction(&menu);
    action->setDefaultWidget(calendar);
    menu.addAction(action);
    connect(calendar, &QCalendarWidget::clicked, &menu, [&](QDate date) {
        field->setText(date.toString(QString::fromLatin1(kDateFormat)));
        menu.close();
    });
    menu.exec(button->mapToGlobal(QPoint(0, button->height())));
    ShowCheck(field);
}

TFormValues TInvestigationForm::Values() const {
    TFormValues values{Directory->text(), NickName->text(), ItemIds->text(), ItemTypes->text(),
                       From->text(), To->text(), {}};
    for (int i = 0; i < 6; ++i) values.Report.*kOptionBoxes[i].Option = Options[i]->isChecked();
    return values;
}

void TInvestigationForm::SetValues(const TFormValues& values) {
    Directory->setText(values.Directory);
    NickName->setText(values.NickName);
    ItemIds->setText(values.ItemIds);
    ItemTypes->setText(values.ItemTypes);
    From->setText(values.From);
    To->setText(values.To);
    for (int i = 0; i < 6; ++i) Options[i]->setChecked(values.Report.*kOptionBoxes[i].Option);
}

QLabel* TInvestigationForm::ProblemLabel(const QLineEdit* field) const {
    return qobject_cast<QLabel*>(field->property(kProblemProperty).value<QObject*>());
}

QString TInvestigationForm::ProblemOf(const QLineEdit* field) const { return ProblemLabel(field)->text(); }

QString TInvestigationForm::Check(const QLineEdit* field) const {
    const QString text = field->text().trimmed();
    if (field == Directory) {
        if (text.isEmpty()) return QStringLiteral("Enter the directory with Cached *.log files");
        const QFileInfo info(text);
        if (!info.exists()) return QStringLiteral("No such directory");
        if (!info.isDir()) return QStringLiteral("Not a directory");
        return {};
    }
    if (field == ItemIds) {
        if (text.isEmpty()) return {};
        const auto ids = IdsOf(ItemIds);
        if (!ids.Error.empty()) return QString::fromStdString(ids.Error).remove(QStringLiteral("--item: "));
        return {};
    }
    if (field == NickName) {
        if (!text.isEmpty() && !ItemIds->text().trimmed().isEmpty())
            return QStringLiteral("A history of item ids is everyone's: leave the nickname or the ids empty");
        return {};
    }
    if (field == ItemTypes) {
        const std::string message = IgnoredItemTypesMessage(ReadItemTypeText(text.toStdString()));
        return QString::fromStdString(message);
    }
    if (field == From || field == To) {
        if (text.isEmpty()) return {};
        const auto date = DateOf(field);
        if (!date) return QStringLiteral("\"%1\" is not a date (DD/MM/YYYY, e.g. 01/11/2026)").arg(text);
        if (field == To)
            if (const auto from = DateOf(From); from && from->Key() > date->Key())
                return QStringLiteral("\"to\" is before \"from\"");
        return {};
    }
    return {};
}

void TInvestigationForm::ShowCheck(QLineEdit* field) {
    ProblemLabel(field)->setText(Check(field));
    if (field == From) ProblemLabel(To)->setText(Check(To));
    if (field == ItemIds) ProblemLabel(NickName)->setText(Check(NickName));
}

std::optional<TSearchRequest> TInvestigationForm::Request() {
    bool good = true;
    QLineEdit* firstBad = nullptr;
    for (QLineEdit* field : {Directory, NickName, ItemIds, ItemTypes, From, To}) {
        const QString problem = Check(field);
        ProblemLabel(field)->setText(problem);
        // Ignored item types are told of, not refused: the search goes on without them.
        if (!problem.isEmpty() && field != ItemTypes) {
            good = false;
            if (!firstBad) firstBad = field;
        }
    }
    if (!good) {
        firstBad->setFocus();
        return std::nullopt;
    }
    TSearchRequest request;
    request.Dir = ToFileSystemText(QDir::cleanPath(Directory->text().trimmed()));
    const TCodePage& codePage = LogCodePage();
    request.Options.NickName = codePage.FromUtf8(NickName->text().toStdString());
    request.Options.ItemTypes = codePage.FromUtf8(ItemTypes->text().toStdString());
    request.Options.Report = Values().Report;
    request.Options.CodePage = codePage;
    if (!ItemIds->text().trimmed().isEmpty()) request.Options.ItemIds = IdsOf(ItemIds).Value;
    request.Options.From = DateOf(From);
    request.Options.To = DateOf(To);
    return request;
}

}  // namespace varn
