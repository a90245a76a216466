#include "AccessibleInterfaces.h"

#include "DrawingArea.h"
#include "triangles.h"
#include "widgets/controls/BevelPanel.h"
#include "widgets/controls/SpeedButton.h"
#include "widgets/help/AboutAuthor.h"

#include <QAccessibleWidget>

namespace cubiscope {
namespace {

// The toolkit reports a checkable button as a check box. A toggle button is a button whose
// checked state is its down state; the toolkit raises the state change itself whenever the button
// goes down or up, from a click or from code.
class ToggleButtonAccessible final : public QAccessibleWidget {
public:
    explicit ToggleButtonAccessible(SpeedButton *button)
        : QAccessibleWidget(button, QAccessible::Button)
    {}

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = button()->isChecked();
        return state;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return button()->text();
        return QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override { return {toggleAction()}; }

    // A click as the primary mouse button makes it: the button goes down (or up) and its click
    // handler runs.
    void doAction(const QString &name) override
    {
        if (name == toggleAction() && button()->isEnabled())
            button()->click();
    }

    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    SpeedButton *button() const { return static_cast<SpeedButton *>(widget()); }
};

bool isClass(const QString &className, const QMetaObject &metaObject)
{
    return className == QLatin1String(metaObject.className());
}

// Asked for every class of an object from the most derived one up, so a class derived from one
// of these takes its interface.
QAccessibleInterface *programInterface(const QString &className, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return nullptr;
    if (isClass(className, SpeedButton::staticMetaObject))
        return new ToggleButtonAccessible(static_cast<SpeedButton *>(widget));
    if (isClass(className, TCubiscope::staticMetaObject) ||
        isClass(className, TAboutForm::staticMetaObject))
        return new QAccessibleWidget(widget, QAccessible::Window);
    if (isClass(className, DrawingArea::staticMetaObject))
        return new QAccessibleWidget(widget, QAccessible::Canvas);
    if (isClass(className, BevelPanel::staticMetaObject))
        return new QAccessibleWidget(widget, QAccessible::Grouping);
    return nullptr;
}

} // namespace

void installAccessibleInterfaces()
{
    static const bool installed = [] {
        QAccessible::installFactory(&programInterface);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace cubiscope
