#include "AboutAuthor.h"

#include "core/TriBarPicture.h"
#include "widgets/AccessibleInterfaces.h"
#include "widgets/DesktopService.h"
#include "widgets/QtImages.h"
#include "widgets/controls/BevelPanel.h"
#include "widgets/controls/ClassicLook.h"
#include "widgets/controls/PageControl.h"
#include "widgets/controls/PictureLabel.h"

#include <QCoreApplication>
#include <QFontInfo>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextDocument>
#include <QTextOption>

namespace cubiscope {

TAboutForm *AboutForm = nullptr;

namespace {

constexpr QSize ClientSize{401, 224};
constexpr int TabWidth = 76;

// The help pages, line by line. A line that continues its sentence on the next one ends in a
// space; an empty line separates paragraphs. The text box wraps what is wider than it.
constexpr const char *OverviewLines[] = {
    "This program is designed to create simple optical illusions of the kind ",
    "known as tri-bars and four-bars, made famous by Oscar Reutersv\u00e4rd, ",
    "Roger Penrose, and M. C. Escher.",
    "",
    "The simplest form is a tri-bar, an example of which can be found on the ",
    "'About' tab of this help; further examples can be found in the ",
    "\"CubiscopeExamples.gif\" file which should accompany this program.",
    "",
    "Impossible objects are constructed from a series of carefully overlapping ",
    "cubes, viewed in isometric (all sides equal) projection so that cubes ",
    "which are in the foreground in one place shift to the background in ",
    "another.",
    "",
    "Although each corner is true, and can therefore be constructed, the ",
    "combination is such that the object itself becomes impossible due to the ",
    "manner in which corners and junctions are arranged.",
};

constexpr const char *DrawingLines[] = {
    "The drawing area consists of an isometric grid of white dots on a light ",
    "grey background.",
    "",
    "Each dot represents the corner of a cube, and shapes can only be ",
    "placed at these locations when the cursor changes from the 'no-drop' ",
    "symbol to the outline of a cube.",
    "",
    "To create an image, simply select the shape required by clicking on it, ",
    "and place it on the grid by clicking on or near a dot. Each chosen ",
    "shape remains in effect until another is selected.",
    "",
    "It is best to work from the back of the object and work forwards, as all ",
    "shapes will over-print each other. When nearing the front, or when it is ",
    "clear a cube needs to go behind others, select from the cubes which ",
    "have the correctly-shaped cut-out.",
};

constexpr const char *ErasingLines[] = {
    "To erase the entire drawing, click the 'Clear Image' button which will ",
    "present a clean background and new isometric grid. There is no ",
    "confirmation for this function.",
    "",
    "To delete a specific cube, click on the 'Erase Cube' button and move ",
    "the cursor to the desired location; click again to delete. This button ",
    "remains down until either clicked again or the 'Clear Image' button is ",
    "pressed.",
};

constexpr const char *SavingLines[] = {
    "To save an image as .bmp file, click the 'Save Image' key and ",
    "over-write the default name of \"Cubiscope.bmp\" with a file-name of ",
    "your choice.",
};

template <std::size_t N> QString joinLines(const char *const (&lines)[N])
{
    QStringList joined;
    for (const char *line : lines)
        joined.append(QString::fromUtf8(line));
    return joined.join(QLatin1Char('\n'));
}

// A label of the about page, found by its object name.
struct AboutLabel {
    const char *name;
    int top;
    int height;
    const char *text;
    int pixelSize;
    bool bold;
};

// "Arial" at a pixel size, or the nearest sans-serif of the same size and weight.
QFont arialFont(int pixelSize, bool bold)
{
    QFont font;
    font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    return font;
}

// The help lines were written to fit the box in "MS Sans Serif". Its stand-ins are wider at the
// same height, so they are drawn a little narrower; otherwise most lines would wrap one word
// early.
QFont helpTextFont()
{
    QFont font = windowFont();
    if (QFontInfo(font).family() != QStringLiteral("MS Sans Serif"))
        font.setStretch(95);
    return font;
}

QPlainTextEdit *makeHelpText(QWidget *page, const QString &name, const QString &text)
{
    auto *box = new QPlainTextEdit(page);
    box->setObjectName(name);
    // Assistive technology names the box by its page's title.
    box->setAccessibleName(page->accessibleName());
    box->setGeometry(8, 8, 359, 165);
    box->setFont(helpTextFont());
    box->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    box->document()->setDocumentMargin(2);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    box->setWordWrapMode(QTextOption::WordWrap);
    box->setPlainText(text);
    // Read-only, but the text can still be selected and scrolled with the mouse and the keys.
    box->setReadOnly(true);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box->setTabChangesFocus(true);
    box->setFocusPolicy(Qt::StrongFocus);
    return box;
}

BevelPanel *makePanel(QWidget *parent, const QString &name, int left)
{
    auto *panel = new BevelPanel(parent);
    panel->setObjectName(name);
    panel->setGeometry(left, 8, 177, 169);
    return panel;
}

// Holds every open Help & About window for the application, whose child it is, and destroys them
// all when the event loop ends: a window cannot be a child of the application object itself. It
// also holds what the windows show alike.
class AboutFormOwner final : public QObject {
public:
    explicit AboutFormOwner(QCoreApplication *application) : QObject(application)
    {
        connect(application, &QCoreApplication::aboutToQuit, this, &AboutFormOwner::destroyAll);
    }

    // A closed window is destroyed, and its memory returned, at once: it is never shown again.
    void adopt(TAboutForm *form)
    {
        std::erase_if(m_forms, [](const QPointer<TAboutForm> &gone) { return gone.isNull(); });
        form->setAttribute(Qt::WA_DeleteOnClose);
        connect(form, &QObject::destroyed, this, [form] {
            if (AboutForm == form)
                AboutForm = nullptr;
        });
        m_forms.emplace_back(form);
    }

    void destroyAll()
    {
        std::vector<QPointer<TAboutForm>> forms;
        forms.swap(m_forms);
        AboutForm = nullptr;
        for (const QPointer<TAboutForm> &form : forms)
            delete form.data();
    }

    // The tri-bar of these sprites, one picture shared by every window while the sprites draw
    // the same tri-bar, and made again for sprites that draw another.
    QPixmap splash(const std::vector<MaskedImage> &sprites)
    {
        Raster picture = splashPicture(sprites);
        if (m_splash.isNull() || picture != m_splashPicture) {
            m_splash = QPixmap::fromImage(toQImage(picture));
            m_splashPicture = std::move(picture);
        }
        return m_splash;
    }

private:
    std::vector<QPointer<TAboutForm>> m_forms;
    Raster m_splashPicture;
    QPixmap m_splash;
};

// Gone with the application, and made again for a later one.
QPointer<AboutFormOwner> TheOwner;

AboutFormOwner *aboutFormOwner()
{
    if (!TheOwner)
        TheOwner = new AboutFormOwner(QCoreApplication::instance());
    return TheOwner;
}

} // namespace

TAboutForm::TAboutForm(const std::vector<MaskedImage> &sprites)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    installAccessibleInterfaces();
    setObjectName(QStringLiteral("AboutForm"));
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QStringLiteral("Help & About"));
    setUpClassicWindow(*this);
    setFixedSize(ClientSize);

    HelpPageControl = new PageControl(TabWidth, this);
    HelpPageControl->setObjectName(QStringLiteral("HelpPageControl"));
    HelpPageControl->setGeometry(8, 8, 385, 209);

    TabHelp1 = addPage(QStringLiteral("TabHelp1"), QStringLiteral("Overview"));
    HelpText1 = makeHelpText(TabHelp1, QStringLiteral("HelpText1"), joinLines(OverviewLines));
    // The first text box has its text in black, whatever the system's text colour.
    QPalette black = HelpText1->palette();
    black.setColor(QPalette::Text, Qt::black);
    HelpText1->setPalette(black);

    TabHelp2 = addPage(QStringLiteral("TabHelp2"), QStringLiteral("Drawing"));
    HelpText2 = makeHelpText(TabHelp2, QStringLiteral("HelpText2"), joinLines(DrawingLines));
    TabHelp3 = addPage(QStringLiteral("TabHelp3"), QStringLiteral("Erasing"));
    HelpText3 = makeHelpText(TabHelp3, QStringLiteral("HelpText3"), joinLines(ErasingLines));
    TabHelp4 = addPage(QStringLiteral("TabHelp4"), QStringLiteral("Saving"));
    HelpText4 = makeHelpText(TabHelp4, QStringLiteral("HelpText4"), joinLines(SavingLines));
    TabHelp5 = addPage(QStringLiteral("TabHelp5"), QStringLiteral("About"));
    createAboutPage(sprites);
    HelpPageControl->setCurrentIndex(0);

    centreOnScreen();
}

// Centres the whole window, frame and title bar included, on what the desktop leaves free, until
// that is final (see centreOnFreeArea).
void TAboutForm::centreOnScreen()
{
    if (!m_centred)
        m_centred = centreOnFreeArea(*this);
}

void TAboutForm::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    if (isVisible())
        centreOnScreen();
}

QWidget *TAboutForm::addPage(const QString &name, const QString &caption)
{
    auto *page = new QWidget;
    page->setObjectName(name);
    page->setAccessibleName(caption);
    HelpPageControl->addTab(page, caption);
    return page;
}

void TAboutForm::createAboutPage(const std::vector<MaskedImage> &sprites)
{
    PanelSplash = makePanel(TabHelp5, QStringLiteral("PanelSplash"), 8);
    Splash = new PictureLabel(PanelSplash);
    Splash->setObjectName(QStringLiteral("Splash"));
    Splash->setGeometry(8, 8, SplashWidth, SplashHeight);
    Splash->setAlignment(Qt::AlignCenter);
    Splash->setPixmap(aboutFormOwner()->splash(sprites));
    Splash->setAccessibleName(QStringLiteral("Tri-bar"));
    Splash->setAccessibleDescription(
        QStringLiteral("An impossible tri-bar of nine cubes: followed round the triangle, every "
                       "cube lies in front of the next."));

    PanelAbout = makePanel(TabHelp5, QStringLiteral("PanelAbout"), 192);
    // The owner and the copyright name the project rather than a person; the program has no web
    // address, so that line says what it is built with.
    static constexpr AboutLabel labels[] = {
        {"Version", 9, 16, "Version 2.0", 13, true},
        {"Date", 33, 16, "March 2001", 13, true},
        {"Owner", 113, 16, "Cubiscope contributors", 13, true},
        {"Copyright", 89, 16, "Copyright \u00a9", 13, true},
        {"Website", 147, 14, "Built with C++20 and Qt 6", 11, false},
        {"Distribution", 61, 16, "Distributed as source", 13, true},
    };
    QPalette black = PanelAbout->palette();
    black.setColor(QPalette::WindowText, Qt::black);
    for (const AboutLabel &entry : labels) {
        auto *label = new QLabel(QString::fromUtf8(entry.text), PanelAbout);
        label->setObjectName(QString::fromLatin1(entry.name));
        label->setTextFormat(Qt::PlainText);
        label->setGeometry(8, entry.top, 161, entry.height);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        label->setFont(arialFont(entry.pixelSize, entry.bold));
        label->setPalette(black);
    }
}

TAboutForm *showAboutForm(const std::vector<MaskedImage> &sprites)
{
    auto *form = new TAboutForm(sprites);
    aboutFormOwner()->adopt(form);
    AboutForm = form;
    form->show();
    return form;
}

void destroyAboutForms()
{
    if (TheOwner)
        TheOwner->destroyAll();
}

} // namespace cubiscope
