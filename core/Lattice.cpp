#include "Lattice.h"

#include "Raster.h"

namespace cubiscope {

void paintBlankPicture(Raster &picture)
{
    picture.setFillColour(colours::Silver);
    picture.fillRect(picture.bounds());
    // Rows of even d carry dots at x = 0, 60, ...; rows of odd d at x = 30, 90, ...
    for (int d = 0; GridStepY * d < picture.height(); ++d) {
        for (int c = d % 2; GridStepX * c < picture.width(); c += 2)
            picture.setPixel(GridStepX * c, GridStepY * d, colours::White);
    }
}

Raster blankPicture(int width, int height)
{
    Raster picture(width, height);
    paintBlankPicture(picture);
    return picture;
}

} // namespace cubiscope
