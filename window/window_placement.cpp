#include "window_placement.h"

#include <QScreen>
#include <QWidget>
#include <algorithm>

void ShowBeside(QWidget* window, const QWidget* owner) {
  if (!window->isVisible()) {
    QPoint place = owner->frameGeometry().topRight() + QPoint(8, 0);
    if (const QScreen* screen = owner->screen())
      if (place.x() + window->width() > screen->availableGeometry().right())
        place.setX(std::max(screen->availableGeometry().left(), owner->x() - window->width() - 8));
    window->move(place);
    window->show();
  }
  window->raise();
}
