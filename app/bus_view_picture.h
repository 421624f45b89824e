#pragma once
// The bus view's picture for docs/: the window on a template made from a
// vehicle's database, its bus view open while the bus carries that
// template's frames as the run's own (Tx) and a device's answers (Rx),
// some of them messages of the database, decoded, one a diagnostic reply
// no database knows.  The frames come at their periods, as a port would
// hand them to the worker, into the window's receive record: no run is
// under way, so this program is the ring's one writer.

#include <QString>

// Writes the picture to pngPath; the program's exit status.
int BusViewPicture(const QString& folder, const char* pngPath);
