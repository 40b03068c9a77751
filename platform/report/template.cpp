/*
 * Helpers on the template structures: the nesting level of a data band, and case-insensitive
 * lookups by name that return the first match, or null when nothing matches. The pointers returned
 * point into vectors, so they stay valid only while those vectors are not resized.
 */
#include "platform/report/template.h"

namespace report {

// Only the six data band types have a level. Headers, footers, child and overlay bands fall to 0.
int Band::dataLevel() const {
    switch (type) {
    case BandType::MasterData:
        return 1;
    case BandType::DetailData:
        return 2;
    case BandType::SubdetailData:
        return 3;
    case BandType::DataBand4:
        return 4;
    case BandType::DataBand5:
        return 5;
    case BandType::DataBand6:
        return 6;
    default:
        return 0;
    }
}

const Band* Page::findBand(const QString& bandName) const {
    for (const auto& b : bands)
        if (b.name.compare(bandName, Qt::CaseInsensitive) == 0)
            return &b;
    return nullptr;
}

const Variable* Template::findVariable(const QString& varName) const {
    for (const auto& v : variables)
        if (v.name.compare(varName, Qt::CaseInsensitive) == 0)
            return &v;
    return nullptr;
}

} // namespace report
