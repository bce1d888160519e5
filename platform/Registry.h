#pragma once
// The registry stand-in: a small text file of keys and typed values in the user's configuration
// folder, laid out like an exported registry:
//
//   [HKEY_CURRENT_USER\Software\U.S. Robotics\Pilot Desktop\Core]
//   "HotSyncPath"="/opt/palm/HotSync"
//   "Count"=dword:00000001
//
// Keys and value names compare without regard to letter case. Inside quotes, \\ and \" stand for a
// backslash and a double quote. Lines starting with ";" or "#" and lines that do not parse are ignored.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Exception.h"

namespace platform {

// A value read with the wrong type, or a missing number.
class ERegistryException : public Exception {
public:
    using Exception::Exception;
};

enum class RegistryRoot { CurrentUser, LocalMachine };
enum class RegistryDataType { Unknown, String, Integer };

// The file in use: $KWOX_REGISTRY_FILE when set and not empty, else "ebook-tools/registry" in the
// user's configuration folder (UserConfigFolder: XDG_CONFIG_HOME, HOME, the passwd entry); empty
// when there is none, so the current directory is never used. Only a regular file is read.
std::string RegistryFilePath();

class Registry {
public:
    explicit Registry(RegistryRoot root = RegistryRoot::CurrentUser);

    // Opens key (below the root, e.g. "Software\\U.S. Robotics\\Pilot Desktop\\Core") for reading
    // only; false when the file or the key does not exist.
    bool OpenKeyReadOnly(const std::string& key);
    // Opens key for reading and writing, creating it (in memory until the first write) when
    // canCreate is set; false when it does not exist and may not be created.
    bool OpenKey(const std::string& key, bool canCreate);
    void CloseKey();
    bool HasOpenKey() const { return open_; }

    bool ValueExists(const std::string& name) const;
    RegistryDataType GetDataType(const std::string& name) const;  // Unknown when absent
    // A missing value reads as an empty text; a number raises ERegistryException.
    std::string ReadString(const std::string& name) const;
    // A missing value or a text raises ERegistryException.
    std::uint32_t ReadInteger(const std::string& name) const;

    // Store the value and rewrite the file at once; raise ERegistryException without a key opened
    // for writing and EFileError when the file cannot be written.
    void WriteString(const std::string& name, const std::string& value);
    void WriteInteger(const std::string& name, std::uint32_t value);

    struct Value {
        std::string name;
        RegistryDataType type = RegistryDataType::Unknown;
        std::string text;
        std::uint32_t number = 0;
    };
    struct Key {
        std::string path;  // with the root, e.g. "HKEY_CURRENT_USER\\Software\\..."
        std::vector<Value> values;
    };

private:
    const Value* Find(const std::string& name) const;
    void Store(const Value& value);

    RegistryRoot root_;
    bool open_ = false;
    bool writable_ = false;
    std::string keyPath_;
    std::vector<Key> keys_;  // the whole file as it was read when the key was opened
};

}  // namespace platform
