// Every caption of the window (labels, check boxes, buttons, the tabs) shows whole at its
// designed place and size, in the font the window takes. Run once for each set of fonts a
// system may have, chosen before the application starts (VARN_FONT_SET):
//   system      the fonts of this machine
//   dejavu      DejaVu alone, as fonts-dejavu-core has it (every Debian system)
//   dejavu+urw  DejaVu and the URW fonts a desktop with printing has (Nimbus Sans), no Liberation
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDirIterator>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "MainForm.h"
#include "SettingsTestSupport.h"

using namespace varn;

namespace {

QString FontSet() { return qEnvironmentVariable("VARN_FONT_SET", QStringLiteral("system")); }

// Points fontconfig at a folder with only the named font files (found under the system's
// font folders), keeping the system's rules (the "sans-serif" alias and the like). An
// empty text when done, else what is missing.
QString UseOnlyFonts(const QTemporaryDir& dir, const QStringList& files) {
    const QString fonts = dir.filePath(QStringLiteral("fonts"));
    QDir().mkpath(fonts);
    QStringList missing = files;
    for (QDirIterator it(QStringLiteral("/usr/share/fonts"), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QFileInfo font(it.next());
        if (missing.removeOne(font.fileName())) QFile::link(font.filePath(), fonts + u'/' + font.fileName());
    }
    if (!missing.isEmpty()) return QStringLiteral("font files not found: ") + missing.join(QStringLiteral(", "));
    QFile conf(dir.filePath(QStringLiteral("fonts.conf")));
    if (!conf.open(QIODevice::WriteOnly)) return conf.errorString();
    conf.write(QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                              "<fontconfig>\n  <dir>%1</dir>\n  <cachedir>%2</cachedir>\n"
                              "  <include ignore_missing=\"yes\">/etc/fonts/conf.d</include>\n</fontconfig>\n")
                   .arg(fonts, dir.filePath(QStringLiteral("cache")))
                   .toUtf8());
    qputenv("FONTCONFIG_FILE", QFile::encodeName(conf.fileName()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path()));  // no fonts of the user's
    return {};
}

const QStringList kDejaVuCore{"DejaVuSans.ttf",     "DejaVuSans-Bold.ttf",  "DejaVuSansMono.ttf",
                              "DejaVuSansMono-Bold.ttf", "DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf"};
const QStringList kNimbusSans{"NimbusSans-Regular.otf", "NimbusSans-Bold.otf", "NimbusSans-Italic.otf",
                              "NimbusSans-BoldItalic.otf"};

QString gSetUpError;  // what UseOnlyFonts could not do

QString Caption(const QWidget* w) {
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text();
    if (auto* l = qobject_cast<const QLabel*>(w)) return l->text();
    return {};
}

}  // namespace

class CaptionFitTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        QVERIFY2(gSetUpError.isEmpty(), qPrintable(gSetUpError));
        FConfig = std::make_unique<TConfigFolder>();
        FForm = std::make_unique<TForm1>();
        FForm->show();
        QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
        FForm->TabSheet3->layout()->activate();  // the pages never shown are laid out too
    }
    void cleanup() {
        FForm.reset();
        FConfig.reset();
    }

    void fontOfTheSet() {
        const QFontInfo font(FForm->font());
        qInfo("%s: %s at %.2f points (%d pixels)", qPrintable(FontSet()), qPrintable(font.family()),
              FForm->font().pointSizeF(), font.pixelSize());
        if (FontSet() == u"dejavu") QCOMPARE(font.family(), QStringLiteral("DejaVu Sans"));
        if (FontSet() == u"dejavu+urw") QVERIFY2(font.family().startsWith(QStringLiteral("Nimbus Sans")), qPrintable(font.family()));
        // Where a sans as narrow as the designed one is found, the designed size stays.
        if (font.family() == u"Liberation Sans") QCOMPARE(FForm->font().pointSizeF(), 8.0);
    }

    void captionsFit() {
        // The find bar and the status note are the window's own, outside the form description.
        QList<QWidget*> controls;
        for (QWidget* w : FForm->findChildren<QWidget*>())
            if (!Caption(w).isEmpty() && !FForm->FindBar->isAncestorOf(w)) controls.append(w);
        QVERIFY(controls.size() >= 24);  // 12 labels, 6 check boxes, 6 buttons
        for (const QWidget* w : controls) {
            const QString caption = Caption(w);
            const QFontMetrics metrics(w->font());
            const int needed = metrics.horizontalAdvance(caption);
            const QByteArray what = w->objectName().toUtf8() + " \"" + caption.toUtf8() + "\" needs " +
                                    QByteArray::number(needed) + " pixels across";
            QCOMPARE(w->font(), FForm->font());
            if (const auto* box = qobject_cast<const QCheckBox*>(w)) {
                // What the style paints the caption into: the box less its indicator.
                QStyleOptionButton option;
                option.initFrom(box);
                option.text = caption;
                const QRect room = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
                QVERIFY2(room.width() >= needed, what + ", has " + QByteArray::number(room.width()));
                QVERIFY2(room.height() >= metrics.height(), what);
            } else if (const auto* button = qobject_cast<const QPushButton*>(w)) {
                const int frame = button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
                QVERIFY2(button->width() - 2 * frame >= needed, what + ", has " + QByteArray::number(button->width() - 2 * frame));
                QVERIFY2(button->height() >= metrics.height(), what);
            } else {
                // A label takes its caption's size; it must stay inside its parent and off its
                // neighbours.
                QVERIFY2(w->width() >= needed, what);
                QVERIFY2(w->parentWidget()->rect().contains(w->geometry()), what);
                for (const QObject* other : w->parentWidget()->children()) {
                    const auto* sibling = qobject_cast<const QWidget*>(other);
                    if (sibling && sibling != w && !sibling->isWindow())
                        QVERIFY2(!sibling->geometry().intersects(w->geometry()),
                                 what + ", runs into " + sibling->objectName().toUtf8());
                }
            }
        }
        // The group box's title and the six tabs, without scroll buttons.
        QVERIFY(FForm->GroupBox1->fontMetrics().horizontalAdvance(FForm->GroupBox1->title()) < FForm->GroupBox1->width() - 16);
        const QTabBar* tabs = FForm->PageControl1->tabBar();
        QVERIFY2(tabs->tabRect(tabs->count() - 1).right() < FForm->PageControl1->width(),
                 qPrintable(QString::number(tabs->tabRect(tabs->count() - 1).right())));
        for (int i = 0; i < tabs->count(); ++i)
            QVERIFY(tabs->tabRect(i).width() > tabs->fontMetrics().horizontalAdvance(tabs->tabText(i)));
    }

private:
    std::unique_ptr<TConfigFolder> FConfig;
    std::unique_ptr<TForm1> FForm;
};

int main(int argc, char* argv[]) {
    // The fonts are chosen before the application starts: fontconfig reads them once.
    const QTemporaryDir fonts;
    if (FontSet() == u"dejavu") gSetUpError = UseOnlyFonts(fonts, kDejaVuCore);
    else if (FontSet() == u"dejavu+urw") gSetUpError = UseOnlyFonts(fonts, kDejaVuCore + kNimbusSans);
    else if (FontSet() != u"system") gSetUpError = QStringLiteral("unknown VARN_FONT_SET ") + FontSet();
    QApplication app(argc, argv);
    CaptionFitTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "CaptionFitTest.moc"
