#pragma once

#include <QWidget>

#include <vector>

namespace cubiscope {

class MaskedImage;

// The Help & About window: four pages of help and an about page with a tri-bar of the program's
// own cubes.
class TAboutForm final : public QWidget {
    Q_OBJECT

public:
    explicit TAboutForm(const std::vector<MaskedImage> &sprites);
};

// The window opened last by Help & About; every click opens a further one.
extern TAboutForm *AboutForm;

// Opens a further Help & About window, owned by the application, and returns at once.
TAboutForm *showAboutForm(const std::vector<MaskedImage> &sprites);

} // namespace cubiscope
