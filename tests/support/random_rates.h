// Random rates objects for the tests of the bid: a default and gauge prices, labour and accessories for
// some duct types, insulation for some unit tags and the markups; numbers of up to four places, some of
// them integers.
#pragma once

#include <random>
#include <string>

namespace sarvik::test {

inline std::string random_rates_text(std::mt19937& gen) {
    auto num = [&](int most) {
        std::uniform_int_distribution<int> whole(0, most);
        std::uniform_int_distribution<int> part(0, 9999);
        std::uniform_int_distribution<int> places(0, 4);
        std::string frac = std::to_string(part(gen));
        frac = std::string(4 - frac.size(), '0') + frac;
        const int p = places(gen);
        return std::to_string(whole(gen)) + (p == 0 ? "" : "." + frac.substr(0, static_cast<std::size_t>(p)));
    };
    std::string labour;
    std::string accessories;
    for (const char* type : {"Straight Duct", "Elbow", "Round Duct", "Split Bend", "Reducer"}) {
        if (gen() % 3 == 0) {
            continue;
        }
        labour += std::string(labour.empty() ? "" : ", ") + "\"" + type +
                  "\": {\"fab_per_piece\": " + num(2) + ", \"fab_per_m2\": " + num(1) +
                  ", \"install_per_piece\": " + num(2) + ", \"install_per_m2\": " + num(1) + "}";
        accessories += std::string(accessories.empty() ? "" : ", ") + "\"" + type +
                       "\": {\"per_piece\": " + num(9) + ", \"per_m2\": " + num(3) +
                       ", \"per_m\": " + num(9) + "}";
    }
    return "{\"currency\": \"USD\", \"material_per_kg\": {\"default\": " + num(9) +
           ", \"by_gauge\": {\"24\": " + num(9) + ", \"20\": " + num(9) +
           "}}, \"labour\": {\"shop_rate\": " + num(150) + ", \"field_rate\": " + num(150) +
           ", \"by_type\": {" + labour + "}}, \"accessories\": {\"by_type\": {" + accessories +
           "}}, \"insulation\": {\"by_tag\": {\"AHU-01\": {\"kind\": \"liner\", \"per_m2\": " + num(30) +
           "}, \"Kühlraum-Süd\": {\"per_m2\": " + num(30) + "}}}, \"markup\": {\"overhead_pct\": " + num(25) +
           ", \"profit_pct\": " + num(15) + ", \"tax_pct\": " + num(12) + "}}";
}

}  // namespace sarvik::test
