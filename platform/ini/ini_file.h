#pragma once
#include "platform/os/program_error.h"

#include <QString>

namespace ini {

// A write that was refused: "<full path> Dosyasına Yazılamadı.!", and why when the system is
// not the cause.
class IniFileError : public os::ProgramError {
  public:
    using os::ProgramError::ProgramError;
};

// An INI file read and written by the rules of the Windows private-profile functions
// (GetPrivateProfileStringW / WritePrivateProfileStringW). Nothing is cached: every call
// reads the file as it is on disk.
class IniFile {
  public:
    explicit IniFile(QString path) : path_(std::move(path)) {}
    const QString& path() const { return path_; }

    // The key's value (at most 2047 characters), or `defaultValue` when the file, the section
    // or the key is missing.
    QString readString(const QString& section, const QString& key,
                       const QString& defaultValue) const;

    // Stores the value (up to a NUL), creating the file, section and key as needed. The file
    // is replaced whole through a temporary copy in the same folder, whose leftovers from
    // earlier, killed writes go first; where the folder refuses the copy, a writable file is
    // rewritten in place. A new file is readable and writable by its owner only. Throws
    // IniFileError when the system refuses the write, and for a value holding a line break.
    void writeString(const QString& section, const QString& key, const QString& value);

  private:
    QString path_;
};

} // namespace ini
