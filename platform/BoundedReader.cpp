/*
 * Turns a field that runs past the data into the owner's error, with a generic exception if that
 * report returns.
 */
#include "platform/BoundedReader.h"

#include <string>

#include "platform/Exception.h"

namespace platform {

void BoundedReader::Truncated(const char* field) const
{
    if (truncated_ != nullptr)
        truncated_(field);
    throw Exception(std::string(field) + " truncated");
}

}  // namespace platform
