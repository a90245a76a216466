#pragma once

#include <QWidget>

#include <vector>

class QLabel;
class QPlainTextEdit;

namespace cubiscope {

class BevelPanel;
class MaskedImage;
class PageControl;

// The Help & About window: four pages of help and an about page with a tri-bar of the program's
// own cubes. Its content is fixed when it is made. The application owns the windows that Help &
// About opens: closing one destroys it, every one still open is destroyed when the event loop
// ends, and none of them keeps the program running once the main window has closed.
class TAboutForm final : public QWidget {
    Q_OBJECT
    Q_CLASSINFO("AccessibleRole", "Window")

public:
    explicit TAboutForm(const std::vector<MaskedImage> &sprites);

protected:
    void moveEvent(QMoveEvent *event) override;

private:
    void centreOnScreen();
    QWidget *addPage(const QString &name, const QString &caption);
    void createAboutPage(const std::vector<MaskedImage> &sprites);

    // Controls, as their object names call them.
    PageControl *HelpPageControl = nullptr;
    QWidget *TabHelp1 = nullptr;
    QWidget *TabHelp2 = nullptr;
    QWidget *TabHelp3 = nullptr;
    QWidget *TabHelp4 = nullptr;
    QWidget *TabHelp5 = nullptr;
    BevelPanel *PanelSplash = nullptr;
    QLabel *Splash = nullptr;
    BevelPanel *PanelAbout = nullptr;
    QPlainTextEdit *HelpText1 = nullptr;
    QPlainTextEdit *HelpText2 = nullptr;
    QPlainTextEdit *HelpText3 = nullptr;
    QPlainTextEdit *HelpText4 = nullptr;

    bool m_centred = false;
};

// The window opened last by Help & About (empty until the first, and again once that one is
// closed); every click opens a further one.
extern TAboutForm *AboutForm;

// Opens a further Help & About window, centred on the screen, and returns at once. Closing the
// window destroys it.
TAboutForm *showAboutForm(const std::vector<MaskedImage> &sprites);

// Destroys every Help & About window, open or hidden. Runs by itself when the event loop ends.
void destroyAboutForms();

} // namespace cubiscope
