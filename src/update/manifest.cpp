#include "update/manifest.h"

#include "common/json.h"

namespace sarvik::update {

namespace {

Result<std::string> string_member(const Value& object, const char* name) {
    const Value* v = object.find(name);
    if (v == nullptr) {
        return make_error(std::string("the manifest has no \"") + name + "\" member");
    }
    if (!v->is_string()) {
        return make_error(std::string("the manifest's \"") + name + "\" member is not a text");
    }
    return v->as_string();
}

}  // namespace

bool is_https_url(std::string_view url) {
    constexpr std::string_view scheme = "https://";
    if (url.size() <= scheme.size()) {
        return false;
    }
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        const char c = url[i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != scheme[i]) {
            return false;
        }
    }
    const char first = url[scheme.size()];
    return first != '/' && first != '?' && first != '#';
}

Result<Manifest> parse_manifest(std::string_view body) {
    if (body.starts_with("\xEF\xBB\xBF")) {
        body.remove_prefix(3);
    }
    auto doc = parse_json(body, "the manifest");
    if (!doc) {
        return Error{doc.error()};
    }
    if (!doc->is_object()) {
        return make_error("the manifest is not a JSON object");
    }
    const Value* sarvik = doc->find("sarvik");
    if (sarvik == nullptr) {
        return make_error("the manifest has no \"sarvik\" member");
    }
    if (!sarvik->is_object()) {
        return make_error("the manifest's \"sarvik\" member is not an object");
    }
    auto version = string_member(*sarvik, "version");
    if (!version) {
        return Error{version.error()};
    }
    auto url = string_member(*sarvik, "url");
    if (!url) {
        return Error{url.error()};
    }
    return Manifest{std::move(version).value(), std::move(url).value()};
}

}  // namespace sarvik::update
