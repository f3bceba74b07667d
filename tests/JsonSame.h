#pragma once
#include <bit>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace jsonsame {

// Where two documents first differ in value or in type ("" when they are the same). nlohmann's own
// == takes 1, 1u and 1.0 for one value and 0.0 for -0.0; a reader must not.
inline std::string firstDifference(const nlohmann::json& a, const nlohmann::json& b, const std::string& at = "") {
    const std::string here = at.empty() ? "/" : at;
    if (a.type() != b.type()) return here + ": " + a.type_name() + " vs " + b.type_name();
    if (a.is_object()) {
        if (a.size() != b.size())
            return here + ": " + std::to_string(a.size()) + " vs " + std::to_string(b.size()) + " members";
        for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
            if (i.key() != j.key()) return here + ": key \"" + i.key() + "\" vs \"" + j.key() + "\"";
            if (auto d = firstDifference(*i, *j, at + "/" + i.key()); !d.empty()) return d;
        }
        return "";
    }
    if (a.is_array()) {
        if (a.size() != b.size())
            return here + ": " + std::to_string(a.size()) + " vs " + std::to_string(b.size()) + " elements";
        for (std::size_t k = 0; k < a.size(); ++k)
            if (auto d = firstDifference(a[k], b[k], at + "/" + std::to_string(k)); !d.empty()) return d;
        return "";
    }
    if (a.is_number_float()) {
        const auto x = a.get<double>(), y = b.get<double>();
        return std::bit_cast<std::uint64_t>(x) == std::bit_cast<std::uint64_t>(y)
                   ? ""
                   : here + ": " + a.dump() + " vs " + b.dump();
    }
    return a == b ? "" : here + ": " + a.dump() + " vs " + b.dump();
}

}  // namespace jsonsame
