// The fixed world a generated log describes: visitors (address and user agent), URLs with their
// sizes, and referrers, all drawn from the seed alone, so logs of any length share them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace loggen {

// splitmix64: small, fast and the same on every platform (std distributions are not).
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Uniform in [0, n).
    std::uint64_t below(std::uint64_t n) { return n == 0 ? 0 : next() % n; }
    double unit() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }

private:
    std::uint64_t state_;
};

// Draws ranks 0..n-1 with probability proportional to 1 / (rank + 1)^s.
class Zipf {
public:
    Zipf(std::size_t n, double s);
    std::size_t draw(Random& r) const;

private:
    std::vector<double> cdf_;
};

struct Visitor {
    std::string address;
    std::size_t agent;
};

struct Url {
    std::string path;  // with its query, if any
    std::uint64_t bytes;
    bool page;
};

struct World {
    std::vector<std::string> agents;
    std::vector<Visitor> visitors;
    std::vector<Url> urls;
    std::vector<std::string> referrers;  // external: search engines and other sites
    std::string site = "http://www.example.com";
};

[[nodiscard]] World make_world(std::uint64_t seed, std::size_t visitors, std::size_t urls,
                               std::size_t referrers);

}  // namespace loggen
