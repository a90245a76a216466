#include "triangles.h"

#include "AccessibleInterfaces.h"
#include "DrawingArea.h"
#include "EraserButton.h"
#include "QtImages.h"
#include "ScreenPlacement.h"
#include "ShapePalette.h"
#include "core/CubeCursor.h"
#include "core/Lattice.h"
#include "core/Layout.h"
#include "core/ShapeSprite.h"
#include "core/Stamping.h"
#include "widgets/controls/BevelPanel.h"
#include "widgets/controls/ClassicLook.h"
#include "widgets/help/AboutAuthor.h"
#include "widgets/save/SaveImageFlow.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QMoveEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>
#include <QWindow>

namespace cubiscope {
namespace {

// The window is shown right after its creation; the first tick comes about this long later.
constexpr int FirstTickMs = 100;

} // namespace

TCubiscope::TCubiscope(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      ImageList1(BuildShapeSprites()), Session(ImageList1, 1, 1),
      m_beep([] { QApplication::beep(); })
{
    installAccessibleInterfaces();
    setObjectName(QStringLiteral("Cubiscope"));
    setWindowTitle(QStringLiteral("Cubiscope"));
    setUpClassicWindow(*this);
    createControls();
    FormCreate();
}

TCubiscope::~TCubiscope() = default;

void TCubiscope::createControls()
{
    SaveDialog1 = new SaveImageFlow(this);
    SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));

    ImageBorderBevel = new QFrame(this);
    ImageBorderBevel->setObjectName(QStringLiteral("ImageBorderBevel"));
    ImageBorderBevel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    ImageBorderBevel->setLineWidth(1);
    ImageBorderBevel->setAccessibleName(QStringLiteral("Drawing area border"));

    Image1 = new DrawingArea(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAccessibleName(QStringLiteral("Drawing area"));
    Image1->setAccessibleDescription(
        QStringLiteral("A click on or near a dot of the grid places the chosen cube there; with "
                       "the eraser on, a click erases the cube under the pointer."));
    connect(Image1, &DrawingArea::pressed, this, &TCubiscope::Image1MouseDown);
    connect(Image1, &DrawingArea::moved, this, &TCubiscope::Image1MouseMove);

    ButtonPanel = new ShapePalette(ImageList1, this);
    ButtonPanel->setObjectName(QStringLiteral("ButtonPanel"));
    ButtonPanel->setAccessibleName(QStringLiteral("Cube shapes"));
    connect(ButtonPanel, &ShapePalette::shapeClicked, this, &TCubiscope::SpeedButtonClick);

    ErasePanel = new BevelPanel(this);
    ErasePanel->setObjectName(QStringLiteral("ErasePanel"));
    ErasePanel->setAccessibleName(QStringLiteral("Clear and erase"));
    ClearImage =
        ErasePanel->addPushButton(QStringLiteral("ClearImage"), QStringLiteral("Clear Image"));
    connect(ClearImage, &QPushButton::clicked, this, &TCubiscope::ClearImageClick);
    EraseCube = new EraserButton(ErasePanel);
    EraseCube->setObjectName(QStringLiteral("EraseCube"));
    connect(EraseCube, &EraserButton::clicked, this, &TCubiscope::EraseCubeClick);

    ControlPanel = new BevelPanel(this);
    ControlPanel->setObjectName(QStringLiteral("ControlPanel"));
    ControlPanel->setAccessibleName(QStringLiteral("Save, help and exit"));
    SaveImage =
        ControlPanel->addPushButton(QStringLiteral("SaveImage"), QStringLiteral("Save Image"));
    connect(SaveImage, &QPushButton::clicked, this, &TCubiscope::SaveImageClick);
    HelpAbout =
        ControlPanel->addPushButton(QStringLiteral("HelpAbout"), QStringLiteral("Help & About"));
    connect(HelpAbout, &QPushButton::clicked, this, &TCubiscope::HelpAboutClick);
    Exit = ControlPanel->addPushButton(QStringLiteral("Exit"), QStringLiteral("Exit"));
    connect(Exit, &QPushButton::clicked, this, &TCubiscope::ExitClick);

    // Every later change asks for its own repaint, so the timer fires once and then leaves the
    // program asleep while nothing happens.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(true);
    Timer1->setInterval(FirstTickMs);
    connect(Timer1, &QTimer::timeout, this, &TCubiscope::Timer1Timer);
    Timer1->start();

    m_settleCheck = new QTimer(this);
    m_settleCheck->setSingleShot(true);
    connect(m_settleCheck, &QTimer::timeout, this, &TCubiscope::settleCheck);
}

void TCubiscope::FormCreate()
{
    if (compositorPlacesWindows()) {
        // The compositor places windows where it likes; a maximised one fills what the desktop
        // leaves free, title bar included. The layout follows the size it gives.
        resize(availableArea().size());
        setWindowState(Qt::WindowMaximized);
    } else {
        m_expectedFrame = frameBeforeShowing(*this);
    }
    placeOnScreen();
    winId();
    windowHandle()->installEventFilter(this);
    m_cubeCursor = toCursor(cubeCursorImage(), 0, 0);
    ButtonPanel->select(0);
}

// Makes the window's outer size, frame and title bar included, the available area of the screen,
// at its top-left corner, and lays the controls out for that size. The frame is known only once
// the window manager has reported it, so this runs again whenever the window moves or changes
// size, until something is drawn: a new layout then makes a new blank picture, and nothing drawn
// may be lost to it.
void TCubiscope::placeOnScreen()
{
    // Until the window manager has framed the window, the frame it said it would draw.
    QMargins frame = frameOf(*this);
    if (frame.isNull())
        frame = m_expectedFrame;
    const bool compositorDecides = compositorPlacesWindows();
    QRect outer = availableArea();
    if (isVisible()) {
        const QPoint outerTopLeft =
            clientPositionOnScreen(*this) - QPoint(frame.left(), frame.top());
        outer = compositorDecides ? QRect(outerTopLeft, size().grownBy(frame))
                                  : toQRect(windowArea(toRect(outer), toPoint(outerTopLeft)));
    }
    const QSize client = outer.size().shrunkBy(frame).expandedTo({1, 1});
    if (client != m_clientSize) {
        m_clientSize = client;
        const LayoutSize basis =
            layoutSize(outer.width(), outer.height(), frame.left() + frame.right(),
                       frame.top() + frame.bottom());
        layOut(mainLayout(basis.width, basis.height));
    }
    if (compositorDecides) {
        // A first guess until the compositor gives the maximised window its size, which the
        // window must then take as it is: a window of another size is a protocol error there.
        if (!isVisible())
            resize(client);
        return;
    }
    setFixedSize(client);
    if (!isVisible()) {
        // Shown first with the client area where the frame leaves it, so that the window
        // manager need not move or resize it once it is on the screen.
        setGeometry(QRect(outer.topLeft() + QPoint(frame.left(), frame.top()), client));
        return;
    }
    if (size() != client)
        resize(client);
    // A window's position is that of its frame's top-left corner.
    if (pos() != outer.topLeft())
        move(outer.topLeft());
}

void TCubiscope::layOut(const MainLayout &layout)
{
    applyLayout(layout);
    pictureChanged(Session.resizeDrawingArea(layout.image.width, layout.image.height));
}

void TCubiscope::applyLayout(const MainLayout &layout)
{
    ImageBorderBevel->setGeometry(toQRect(layout.imageBorderBevel));
    Image1->setGeometry(toQRect(layout.image));
    ButtonPanel->setGeometry(toQRect(layout.buttonPanel));
    ErasePanel->setGeometry(toQRect(layout.erasePanel));
    ClearImage->setGeometry(toQRect(layout.clearImage));
    EraseCube->setGeometry(toQRect(layout.eraseCube));
    ControlPanel->setGeometry(toQRect(layout.controlPanel));
    SaveImage->setGeometry(toQRect(layout.saveImage));
    HelpAbout->setGeometry(toQRect(layout.helpAbout));
    Exit->setGeometry(toQRect(layout.exit));
}

// Some window managers place and frame a window without telling it. Once the window is on the
// screen, it looks again where it stands a few times within a second or two, while nothing is
// drawn; after that nothing wakes the program for this.
bool TCubiscope::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == windowHandle() && event->type() == QEvent::Expose && !Session.hasDrawing() &&
        !m_settleCheck->isActive() && m_settleChecksLeft == SettleChecks) {
        m_settleCheck->setInterval(FirstSettleCheckMs);
        m_settleCheck->start();
    }
    return QWidget::eventFilter(watched, event);
}

void TCubiscope::settleCheck()
{
    if (Session.hasDrawing() || --m_settleChecksLeft < 0)
        return;
    placeOnScreen();
    m_settleCheck->setInterval(2 * m_settleCheck->interval());
    m_settleCheck->start();
}

void TCubiscope::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    if (isVisible() && !Session.hasDrawing())
        placeOnScreen();
}

// A window manager may resize or maximise the window although it asks for a fixed size: it lays
// out again for its place while nothing is drawn, and keeps its size after that.
void TCubiscope::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (!isVisible())
        return;
    if (!Session.hasDrawing())
        placeOnScreen();
    else if (size() != m_clientSize && !compositorPlacesWindows())
        resize(m_clientSize);
}

// The window keeps the state it is placed by: maximised where the compositor places windows, and
// neither maximised nor full screen elsewhere, where it has a size of its own.
void TCubiscope::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    const Qt::WindowStates state = windowState();
    if (compositorPlacesWindows()) {
        if (!(state & Qt::WindowMaximized))
            setWindowState(state | Qt::WindowMaximized);
    } else if (state & (Qt::WindowMaximized | Qt::WindowFullScreen)) {
        setWindowState(state & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
    }
}

void TCubiscope::Timer1Timer()
{
    if (Session.gridDrawn())
        return;
    // The window settles its size before the blank picture is first painted for it.
    if (!Session.hasDrawing())
        placeOnScreen();
    Session.firstTick();
    // From now on the drawing area shows the picture, whenever it repaints.
    Image1->setPicture(&Session.drawBuffer());
}

void TCubiscope::pictureChanged(Rect area)
{
    // The toolkit merges the requests of one turn of the event loop into one repaint, which
    // follows as soon as the handler returns. Before the first tick the area shows no picture,
    // so a change then stays unseen and the tick paints over it.
    Image1->update(toQRect(area));
}

void TCubiscope::ClearImageClick()
{
    pictureChanged(Session.clearImage());
    EraseCube->showState(Session.toolState());
    ButtonPanel->select(0);
}

void TCubiscope::Image1MouseMove(QPoint position)
{
    if (isLatticeCell(cellAt(position.x(), position.y())))
        Image1->setCursor(m_cubeCursor);
    else
        Image1->setCursor(Qt::ForbiddenCursor);
}

void TCubiscope::Image1MouseDown(QPoint position)
{
    const PressResult result = Session.press(position.x(), position.y());
    if (result.outcome == PressOutcome::Refused) {
        if (m_beep)
            m_beep();
        return;
    }
    pictureChanged(result.changed);
}

void TCubiscope::SaveImageClick()
{
    SaveDialog1->saveImage(this, Session.drawBuffer());
}

void TCubiscope::HelpAboutClick()
{
    showAboutForm(ImageList1);
}

void TCubiscope::ExitClick()
{
    // Neither a first tick still to come nor a repaint of the area may touch the picture once it
    // is released.
    Timer1->stop();
    Image1->setPicture(nullptr);
    Session.release();
    close();
}

void TCubiscope::EraseCubeClick()
{
    Session.toggleEraser();
    EraseCube->showState(Session.toolState());
}

void TCubiscope::SpeedButtonClick(int shape)
{
    Session.selectShape(shape);
    EraseCube->showState(Session.toolState());
}

void TCubiscope::keyPressEvent(QKeyEvent *event)
{
    const auto modifiers = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier |
                                                 Qt::AltModifier | Qt::MetaModifier);
    if (event->key() == Qt::Key_Escape && modifiers == Qt::NoModifier) {
        ExitClick();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace cubiscope
