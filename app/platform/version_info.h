#pragma once

#include <QString>

namespace yvn {

// The installed program's version, as the build stamps it ("0.1.16+18").
class VersionInfo {
public:
    virtual ~VersionInfo() = default;
    virtual QString version() const = 0;     // "0.1.16"
    virtual QString buildNumber() const = 0; // "18"
};

class BuiltInVersionInfo : public VersionInfo {
public:
    QString version() const override;
    QString buildNumber() const override;
};

} // namespace yvn
