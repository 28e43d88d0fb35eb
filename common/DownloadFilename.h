#pragma once
// The file name under which a download is saved, taken from its address and, when the address
// names no extension, completed from the Content-Type that a HEAD request answers.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tandor::downloads {

// The name from the address alone: "image.<subtype>" (or "download") for a data-image address,
// else the unescaped last segment after "/" or "%2F" without its query. nullopt when no name
// follows a separator or an escape is invalid.
std::optional<std::string> nameFromAddress(std::string_view address);

// `name` with the extension that a Content-Type value implies: the MIME table's first type that
// the value contains, else the subtype after the first of the known type prefixes it contains;
// `name` unchanged when neither matches. nullopt when the completed name cannot be unescaped.
std::optional<std::string> completeWithContentType(const std::string& name, std::string_view contentType);

// `name` made safe to create inside a folder: "/" and NUL become "_", runs of dots become one
// dot and leading dots go; nullopt when nothing is left.
std::optional<std::string> safeFileName(std::string_view name);

// `name` when `taken` says it is free, else the first free variant with "-2", "-3"... before its
// extension ("movie-2.mp4", "notes-2").
std::string freeVariant(const std::string& name, const std::function<bool(const std::string&)>& taken);

// The whole rule: nameFromAddress, then, for a name without a "." that does not come from a
// data-image address, a synchronous HEAD request on the calling thread; a failed request, an
// answer that is not 2xx or one without Content-Type leaves the name as it is. The answer is
// always a safe file name, or nullopt.
std::optional<std::string> downloadFilename(std::string_view address);

}  // namespace tandor::downloads
