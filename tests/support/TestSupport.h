#pragma once
#include <QString>

namespace TestSupport {
// The source tree's root (tests read fixtures and resources from it).
QString sourceDir();
}
