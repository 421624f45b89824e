#include "screenshot_steps.h"

#include <QProcess>

bool LayOutProgramFolder(const QString& folder) {
  return QProcess::execute(QStringLiteral(PELLARIN_LAY_OUT), {folder}) == 0;
}
