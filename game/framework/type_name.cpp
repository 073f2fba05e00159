// Type names' shared part: done once here, not again for every type.
#include "game/framework/type_name.h"

namespace Tarn::Private {

std::string WithoutNamespaces(const std::string& full) {
    int depth = 0;
    size_t start = 0;
    for (size_t i = 0; i + 1 < full.size(); ++i) {
        if (full[i] == '<')
            ++depth;
        else if (full[i] == '>')
            --depth;
        else if (depth == 0 && full[i] == ':' && full[i + 1] == ':')
            start = i + 2;
    }
    return full.substr(start);
}

}  // namespace Tarn::Private
