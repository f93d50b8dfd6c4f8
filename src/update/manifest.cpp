#include "update/manifest.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

namespace sarvik::update {

namespace {

Result<std::string> string_member(const rapidjson::Value& object, const char* name) {
    const auto it = object.FindMember(name);
    if (it == object.MemberEnd()) {
        return make_error(std::string("the manifest has no \"") + name + "\" member");
    }
    if (!it->value.IsString()) {
        return make_error(std::string("the manifest's \"") + name + "\" member is not a text");
    }
    return std::string(it->value.GetString(), it->value.GetStringLength());
}

}  // namespace

Result<Manifest> parse_manifest(std::string_view body) {
    // The reader treats a NUL byte as the end of the input, which would let trailing bytes pass unseen.
    if (body.find('\0') != std::string_view::npos) {
        return make_error("the manifest is not JSON: it contains a NUL byte");
    }
    rapidjson::Document doc;
    doc.Parse<rapidjson::kParseValidateEncodingFlag>(body.data(), body.size());
    if (doc.HasParseError()) {
        return make_error(std::string("the manifest is not JSON: ") +
                          rapidjson::GetParseError_En(doc.GetParseError()) + " at offset " +
                          std::to_string(doc.GetErrorOffset()));
    }
    if (!doc.IsObject()) {
        return make_error("the manifest is not a JSON object");
    }
    const auto sarvik = doc.FindMember("sarvik");
    if (sarvik == doc.MemberEnd()) {
        return make_error("the manifest has no \"sarvik\" member");
    }
    if (!sarvik->value.IsObject()) {
        return make_error("the manifest's \"sarvik\" member is not an object");
    }
    auto version = string_member(sarvik->value, "version");
    if (!version) {
        return make_error(version.error());
    }
    auto url = string_member(sarvik->value, "url");
    if (!url) {
        return make_error(url.error());
    }
    return Manifest{std::move(version).value(), std::move(url).value()};
}

}  // namespace sarvik::update
