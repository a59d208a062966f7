// Turns the two string-table files (assets/i18n/en.json, ar.json) into the
// typed `Translations` class, so that a misspelt key is a compile error and a
// gap in either language stops the build with the key named.
//
// Usage: tovan-strings-gen <en.json> <ar.json> <output folder>
// Writes <out>/i18n/translations.h, translations_lookup.cpp,
// translations_en.cpp and translations_ar.cpp (a file is only rewritten when
// its text changes, so an unchanged table does not rebuild its users).

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;

struct TableError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One text, split at its parameter marker when it has one.
struct Text {
    std::string value;
    std::optional<std::string> param;  // the name inside ${...}
    std::string before, after;
};

struct Table {
    std::string language;  // "en", "ar"
    std::string file;
    // Full keys ("cancel", "main.save") in file order.
    std::vector<std::string> keys;
    std::map<std::string, Text> texts;
};

bool isIdentifier(const std::string& s) {
    if (s.empty()) return false;
    auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    if (!alpha(s[0])) return false;
    return std::all_of(s.begin(), s.end(), [&](char c) { return alpha(c) || (c >= '0' && c <= '9'); });
}

Text splitText(const std::string& file, const std::string& key, const std::string& value) {
    Text text{value, std::nullopt, value, {}};
    const auto open = value.find("${");
    if (open == std::string::npos) return text;
    const auto close = value.find('}', open);
    if (close == std::string::npos)
        throw TableError(file + ": key \"" + key + "\": unterminated parameter marker");
    std::string name = value.substr(open + 2, close - open - 2);
    if (!isIdentifier(name))
        throw TableError(file + ": key \"" + key + "\": malformed parameter marker \"${" + name + "}\"");
    if (value.find("${", close) != std::string::npos)
        throw TableError(file + ": key \"" + key + "\": more than one parameter marker");
    text.param = name;
    text.before = value.substr(0, open);
    text.after = value.substr(close + 1);
    return text;
}

Table readTable(const std::string& language, const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw TableError(path + ": cannot open");
    const std::string file = fs::path(path).filename().string();

    // A plain parse keeps the last of two equal keys without a word, so the
    // keys of every object are checked while the parser walks them.
    std::vector<std::set<std::string>> seen;
    std::vector<std::string> path_keys;
    std::string last_key;
    auto check = [&](int, Json::parse_event_t event, Json& parsed) {
        switch (event) {
        case Json::parse_event_t::object_start:
            seen.emplace_back();
            path_keys.push_back(last_key);
            break;
        case Json::parse_event_t::object_end:
            seen.pop_back();
            path_keys.pop_back();
            break;
        case Json::parse_event_t::key: {
            last_key = parsed.get<std::string>();
            if (!seen.back().insert(last_key).second) {
                std::string full = seen.size() > 1 ? path_keys.back() + "." + last_key : last_key;
                throw TableError(file + ": duplicate key \"" + full + "\"");
            }
            break;
        }
        default:
            break;
        }
        return true;
    };
    Json root;
    try {
        root = Json::parse(in, check);
    } catch (const Json::exception& e) {
        throw TableError(file + ": " + e.what());
    }
    if (!root.is_object()) throw TableError(file + ": the top level must be an object");

    Table table{language, file, {}, {}};
    auto add = [&](const std::string& full, const std::string& key, const Json& value, bool grouped) {
        if (!isIdentifier(key)) throw TableError(file + ": key \"" + full + "\" is not an identifier");
        if (!value.is_string()) throw TableError(file + ": key \"" + full + "\": value is not a string");
        const auto text = value.get<std::string>();
        if (text.empty()) throw TableError(file + ": key \"" + full + "\": empty value");
        Text split = splitText(file, full, text);
        if (split.param && grouped)
            throw TableError(file + ": key \"" + full + "\": parameter markers belong to root keys only");
        table.keys.push_back(full);
        table.texts.emplace(full, std::move(split));
    };
    for (const auto& [name, value] : root.items()) {
        if (value.is_object()) {
            if (!isIdentifier(name)) throw TableError(file + ": group \"" + name + "\" is not an identifier");
            if (value.empty()) throw TableError(file + ": group \"" + name + "\" is empty");
            for (const auto& [key, text] : value.items()) add(name + "." + key, key, text, true);
        } else {
            add(name, name, value, false);
        }
    }
    return table;
}

void compareTables(const Table& a, const Table& b) {
    for (const auto& key : a.keys)
        if (!b.texts.count(key)) throw TableError("key \"" + key + "\" is in " + a.file + " but not in " + b.file);
    for (const auto& key : b.keys)
        if (!a.texts.count(key)) throw TableError("key \"" + key + "\" is in " + b.file + " but not in " + a.file);
    for (const auto& key : a.keys) {
        const auto& pa = a.texts.at(key).param;
        const auto& pb = b.texts.at(key).param;
        if (pa != pb)
            throw TableError("key \"" + key + "\": parameter \"" + pa.value_or("") + "\" in " + a.file +
                             " but \"" + pb.value_or("") + "\" in " + b.file);
    }
}

// Keys that cannot be C++ member names as they stand: the keywords, and names
// that Windows headers define as macros.
const std::set<std::string>& reservedNames() {
    static const std::set<std::string> names = {
        "alignas", "alignof", "and", "and_eq", "asm", "auto", "bitand", "bitor", "bool", "break", "case",
        "catch", "char", "char8_t", "char16_t", "char32_t", "class", "compl", "concept", "const",
        "consteval", "constexpr", "constinit", "const_cast", "continue", "co_await", "co_return",
        "co_yield", "decltype", "default", "delete", "do", "double", "dynamic_cast", "else", "enum",
        "explicit", "export", "extern", "false", "float", "for", "friend", "goto", "if", "inline", "int",
        "long", "mutable", "namespace", "new", "noexcept", "not", "not_eq", "nullptr", "operator", "or",
        "or_eq", "private", "protected", "public", "register", "reinterpret_cast", "requires", "return",
        "short", "signed", "sizeof", "static", "static_assert", "static_cast", "struct", "switch",
        "template", "this", "thread_local", "throw", "true", "try", "typedef", "typeid", "typename",
        "union", "unsigned", "using", "virtual", "void", "volatile", "wchar_t", "while", "xor", "xor_eq",
        // Windows headers
        "small", "hyper", "near", "far", "min", "max", "interface", "IN", "OUT", "OPTIONAL", "CONST",
        "VOID", "TRUE", "FALSE", "ERROR", "DELETE", "NULL", "CALLBACK", "PASCAL", "WINAPI", "boolean",
        "signals", "slots", "emit", "foreach", "forever"};
    return names;
}

std::string memberName(const std::string& key) {
    return reservedNames().count(key) ? key + "_" : key;
}

std::string literal(const std::string& text) {
    std::string out = "QStringLiteral(u\"";
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c == 0x7f) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\%03o", c);
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\")";
}

std::string cppPath(const std::string& key) {
    // "main.delete" -> "main.delete_"
    const auto dot = key.find('.');
    if (dot == std::string::npos) return memberName(key);
    return memberName(key.substr(0, dot)) + "." + memberName(key.substr(dot + 1));
}

std::string structName(const std::string& group) {
    std::string s = group;
    s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
    return "Group" + s;
}

std::string paramMember(const std::string& key) { return key + "Parts_"; }

struct Layout {
    std::vector<std::string> rootKeys;                        // file order
    std::vector<std::pair<std::string, std::vector<std::string>>> groups;  // file order
};

Layout layoutOf(const Table& t) {
    Layout l;
    for (const auto& full : t.keys) {
        const auto dot = full.find('.');
        if (dot == std::string::npos) {
            l.rootKeys.push_back(full);
            continue;
        }
        const auto group = full.substr(0, dot);
        if (l.groups.empty() || l.groups.back().first != group) l.groups.push_back({group, {}});
        l.groups.back().second.push_back(full.substr(dot + 1));
    }
    return l;
}

void checkMemberNames(const Table& t, const Layout& l) {
    // The class's own names.
    std::set<std::string> members = {"locale", "of", "keys", "Value", "ParamParts", "make_en", "make_ar"};
    auto claim = [&](const std::string& name, const std::string& key) {
        if (!members.insert(name).second)
            throw TableError("key \"" + key + "\": its member name \"" + name + "\" is already taken");
    };
    for (const auto& [group, keys] : l.groups) {
        claim(memberName(group), group);
        claim(structName(group), group);
        std::set<std::string> inner;
        for (const auto& k : keys)
            if (!inner.insert(memberName(k)).second)
                throw TableError("key \"" + group + "." + k + "\": its member name is already taken");
    }
    for (const auto& k : l.rootKeys) {
        claim(memberName(k), k);
        if (t.texts.at(k).param) claim(paramMember(k), k);
    }
}

std::string header(const Table& t, const Layout& l) {
    std::ostringstream o;
    o << "// Generated from the string table (assets/i18n). Do not edit.\n"
         "#pragma once\n\n"
         "#include <QString>\n#include <QStringView>\n\n#include <functional>\n#include <span>\n"
         "#include <variant>\n\n#include \"helper/app_locale.h\"\n\n"
         "// The texts of one language. Every language has the same members; a\n"
         "// switch assigns another language's table into the current one.\n"
         "class Translations {\n"
         "public:\n"
         "    // What the string lookup gives: nothing, a text, or a text that takes a number.\n"
         "    using Value = std::variant<std::monostate, QString, std::function<QString(int)>>;\n\n";
    for (const auto& [group, keys] : l.groups) {
        o << "    struct " << structName(group) << " {\n";
        for (const auto& k : keys) o << "        QString " << memberName(k) << ";\n";
        o << "    };\n";
    }
    o << "\n    AppLocale locale = AppLocale::en;\n\n";
    for (const auto& [group, keys] : l.groups) o << "    " << structName(group) << " " << memberName(group) << ";\n";
    o << "\n";
    for (const auto& k : l.rootKeys)
        if (!t.texts.at(k).param) o << "    QString " << memberName(k) << ";\n";
    o << "\n";
    for (const auto& k : l.rootKeys)
        if (const auto& p = t.texts.at(k).param) o << "    QString " << memberName(k) << "(int " << *p << ") const;\n";
    o << "\n    // Full keys (\"cancel\", \"main.save\"), exact case; anything else gives none.\n"
         "    Value operator[](QStringView key) const;\n\n"
         "    // Every full key, sorted.\n"
         "    static std::span<const QStringView> keys();\n\n"
         "    // A new table of the given language.\n"
         "    static Translations of(AppLocale locale);\n\n"
         "private:\n"
         "    struct ParamParts {\n        QString before;\n        QString after;\n    };\n";
    for (const auto& k : l.rootKeys)
        if (t.texts.at(k).param) o << "    ParamParts " << paramMember(k) << ";\n";
    o << "\n    static Translations make_en();\n    static Translations make_ar();\n};\n";
    return o.str();
}

std::string languageSource(const Table& t, const Layout& l, const std::string& function, const std::string& locale) {
    std::ostringstream o;
    o << "// Generated from " << t.file << ". Do not edit.\n"
         "#include \"i18n/translations.h\"\n\n"
         "Translations Translations::" << function << "() {\n"
         "    Translations t;\n"
         "    t.locale = AppLocale::" << locale << ";\n";
    for (const auto& [group, keys] : l.groups)
        for (const auto& k : keys)
            o << "    t." << memberName(group) << "." << memberName(k) << " = "
              << literal(t.texts.at(group + "." + k).value) << ";\n";
    for (const auto& k : l.rootKeys) {
        const Text& text = t.texts.at(k);
        if (text.param)
            o << "    t." << paramMember(k) << " = {" << literal(text.before) << ", " << literal(text.after) << "};\n";
        else
            o << "    t." << memberName(k) << " = " << literal(text.value) << ";\n";
    }
    o << "    return t;\n}\n";
    return o.str();
}

std::string lookupSource(const Table& t, const Layout& l) {
    std::vector<std::string> sorted = t.keys;
    std::sort(sorted.begin(), sorted.end());  // keys are ASCII: byte order is UTF-16 order
    std::ostringstream o;
    o << "// Generated from the string table (assets/i18n). Do not edit.\n"
         "#include \"i18n/translations.h\"\n\n#include <algorithm>\n\n"
         "namespace {\n\nconstexpr QStringView kKeys[] = {\n";
    for (const auto& k : sorted) o << "    u\"" << k << "\",\n";
    o << "};\n\n}  // namespace\n\n";
    for (const auto& k : l.rootKeys)
        if (const auto& p = t.texts.at(k).param)
            o << "QString Translations::" << memberName(k) << "(int " << *p << ") const {\n"
              << "    return " << paramMember(k) << ".before + QString::number(" << *p << ") + " << paramMember(k)
              << ".after;\n}\n\n";
    o << "std::span<const QStringView> Translations::keys() { return kKeys; }\n\n"
         "Translations Translations::of(AppLocale locale) {\n"
         "    return locale == AppLocale::ar ? make_ar() : make_en();\n}\n\n"
         "Translations::Value Translations::operator[](QStringView key) const {\n"
         "    using Read = Value (*)(const Translations&);\n"
         "    // Parallel to kKeys.\n"
         "    static constexpr Read kRead[] = {\n";
    for (const auto& k : sorted) {
        if (t.texts.at(k).param)
            o << "        [](const Translations& t) -> Value {\n"
              << "            return std::function<QString(int)>([p = t." << paramMember(k)
              << "](int n) { return p.before + QString::number(n) + p.after; });\n        },\n";
        else
            o << "        [](const Translations& t) -> Value { return t." << cppPath(k) << "; },\n";
    }
    o << "    };\n"
         "    static_assert(std::size(kRead) == std::size(kKeys));\n"
         "    const auto it = std::lower_bound(std::begin(kKeys), std::end(kKeys), key);\n"
         "    if (it == std::end(kKeys) || *it != key) return std::monostate{};\n"
         "    return kRead[it - std::begin(kKeys)](*this);\n}\n";
    return o.str();
}

void writeIfChanged(const fs::path& path, const std::string& text) {
    {
        std::ifstream in(path, std::ios::binary);
        if (in) {
            std::stringstream old;
            old << in.rdbuf();
            if (old.str() == text) return;
        }
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) throw TableError(path.string() + ": cannot write");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: tovan-strings-gen <en.json> <ar.json> <output folder>\n";
        return 2;
    }
    try {
        const Table en = readTable("en", argv[1]);
        const Table ar = readTable("ar", argv[2]);
        compareTables(en, ar);
        const Layout layout = layoutOf(en);
        checkMemberNames(en, layout);

        const fs::path dir = fs::path(argv[3]) / "i18n";
        fs::create_directories(dir);
        writeIfChanged(dir / "translations.h", header(en, layout));
        writeIfChanged(dir / "translations_lookup.cpp", lookupSource(en, layout));
        writeIfChanged(dir / "translations_en.cpp", languageSource(en, layout, "make_en", "en"));
        // The Arabic file may list its keys in another order; the English order lays out the members.
        writeIfChanged(dir / "translations_ar.cpp", languageSource(ar, layout, "make_ar", "ar"));
    } catch (const std::exception& e) {
        std::cerr << "string table: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
