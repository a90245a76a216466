#pragma once

#include <QTabWidget>

namespace cubiscope {

// Tabbed pages whose tabs all have one fixed width, side by side in a single row, whatever their
// captions; the pages share the area below the tabs.
class PageControl final : public QTabWidget {
    Q_OBJECT

public:
    explicit PageControl(int tabWidth, QWidget *parent = nullptr);
};

} // namespace cubiscope
