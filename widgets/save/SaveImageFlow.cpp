#include "SaveImageFlow.h"

#include "FileMessageBox.h"
#include "core/Raster.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QList>
#include <QMouseEvent>
#include <QWindow>

#include <thread>
#include <utility>

namespace cubiscope {
namespace {

// While it lives, no window of the program takes input, as while a modal dialog is open: clicks,
// keys, the wheel, touches and drops are dropped, except the pointer over `exit` and Esc in its
// window, which ask the program to end (it then waits for the save). A window asked to close
// meanwhile stays open and is noted, to be closed once the save is over.
class InputHeld final : public QObject {
public:
    explicit InputHeld(QWidget *exit) : m_exit(exit) { qApp->installEventFilter(this); }
    ~InputHeld() override { qApp->removeEventFilter(this); }
    InputHeld(const InputHeld &) = delete;
    InputHeld &operator=(const InputHeld &) = delete;

    // Ends the hold; returns the windows asked to close meanwhile.
    QList<QPointer<QWidget>> release()
    {
        qApp->removeEventFilter(this);
        return std::exchange(m_closing, {});
    }

protected:
    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Close:
            noteClosing(receiver);
            event->ignore();
            return true;
        case QEvent::Shortcut:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return true;
        default:
            return event->isInputEvent() && !reachesExit(receiver, event);
        }
    }

private:
    bool reachesExit(QObject *receiver, QEvent *event) const
    {
        if (!m_exit || !m_exit->isVisible())
            return false;
        QWidget *window = m_exit->window();
        const bool inItsWindow =
            receiver == window->windowHandle() ||
            (receiver->isWidgetType() && static_cast<QWidget *>(receiver)->window() == window);
        if (!inItsWindow)
            return false;
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride: {
            const auto *key = static_cast<QKeyEvent *>(event);
            return key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove: {
            if (receiver == m_exit)
                return true;
            if (receiver != window->windowHandle())
                return false;
            const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
            return m_exit->rect().contains(m_exit->mapFrom(window, at));
        }
        default:
            return false;
        }
    }

    void noteClosing(QObject *receiver)
    {
        QWidget *widget = nullptr;
        if (receiver->isWidgetType()) {
            widget = static_cast<QWidget *>(receiver)->window();
        } else if (receiver->isWindowType()) {
            // The close box reaches the toolkit's window first.
            for (QWidget *topLevel : QApplication::topLevelWidgets())
                if (topLevel->windowHandle() == receiver)
                    widget = topLevel;
        }
        if (widget && !m_closing.contains(widget))
            m_closing.append(widget);
    }

    QPointer<QWidget> m_exit;
    QList<QPointer<QWidget>> m_closing;
};

} // namespace

SaveImageFlow::SaveImageFlow(QObject *parent) : QObject(parent) {}

SaveImageFlow::~SaveImageFlow()
{
    delete m_dialog;
}

bool SaveImageFlow::chooseFileName(QWidget *window)
{
    if (!m_dialog) {
        m_dialog = new SaveFileDialog(window);
        m_dialog->setObjectName(QStringLiteral("SaveFileDialog"));
    } else if (m_dialog->parentWidget() != window) {
        m_dialog->setParent(window, m_dialog->windowFlags());
    }
    // A full name opens its folder; the first name, which has none, opens the default folder.
    m_dialog->selectFile(m_fileName);
    if (m_dialog->exec() != QDialog::Accepted)
        return false;
    m_fileName = m_dialog->chosenFile();
    m_chosenIdentity = m_dialog->takeChosenIdentity();
    return true;
}

// Writes a copy of the picture on a thread of its own, and runs the event loop until it is done.
BmpWriteResult SaveImageFlow::writeAside(const Raster &picture)
{
    m_saving = true;
    BmpWriteResult result;
    QEventLoop loop;
    std::thread writer([this, &result, &loop, name = m_fileName, copy = picture,
                        chosen = std::exchange(m_chosenIdentity, {})] {
        result = m_writer(name, copy, chosen);
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    // The loop also ends when the application quits: the file is finished all the same.
    writer.join();
    m_saving = false;
    return result;
}

bool SaveImageFlow::saveImage(QWidget *window, const Raster &picture)
{
    // Only what bypasses input (an assistive technology's action) can ask while a save goes on.
    if (m_saving || !chooseFileName(window))
        return false;
    InputHeld held(m_exit);
    const BmpWriteResult result = writeAside(picture);
    const QList<QPointer<QWidget>> closing = held.release();
    if (result.message)
        FileMessageBox(result.written ? QMessageBox::Warning : QMessageBox::Critical,
                       QGuiApplication::applicationDisplayName(), *result.message, m_fileName,
                       QMessageBox::Ok, window)
            .ask();
    for (const QPointer<QWidget> &closed : closing)
        if (closed)
            closed->close();
    return result.written;
}

} // namespace cubiscope
