#pragma once
#include "platform/report/display_format.h"
#include "platform/report/prepared_page.h"
#include "platform/report/record_source.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

namespace report {

using GetValueHandler = std::function<void(const QString& varName, QVariant& value)>;

struct LayoutInput {
    std::shared_ptr<const Template> source;
    std::vector<RecordSource*> sources; // the enabled record sources, found by user name
    GetValueHandler onGetValue;
    FormatSettings settings;
};

// Lays the template's bands out page by page, once per record of each data band, and takes
// the values of every object.
PreparedReport buildPages(const LayoutInput& input);

} // namespace report
