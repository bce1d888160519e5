#pragma once
// A Windows-style ini file: "[section]" lines and "key=value" lines, section and key names
// compared without regard to case, names and values trimmed of blanks (a name also ends at a line
// break), alike for reading and writing. Only a regular file is read or replaced. The file is read at
// every call and rewritten at once by every write, so nothing is held between calls.
#include <string>

namespace platform {

class IniFile {
public:
    explicit IniFile(std::string path);

    const std::string& FileName() const { return path_; }

    // The value of the first such key in the first such section; defaultValue when the file,
    // the section or the key is missing or the file cannot be read.
    std::string ReadString(const std::string& section, const std::string& key, const std::string& defaultValue) const;

    // Changes that one key, or adds it at the end of its section (the section at the end of the
    // file), and keeps every other byte of the file, its line ends (CR LF or LF) included. A new
    // file gets CR LF. Raises EFileError("Unable to write to <path>").
    void WriteString(const std::string& section, const std::string& key, const std::string& value);

private:
    std::string path_;
};

}  // namespace platform
