#pragma once

#include <vector>

// Entry addresses that units add from their static constructors.
std::vector<unsigned>& self_registered_entries();

struct SelfRegistration {
    explicit SelfRegistration(unsigned entry) { self_registered_entries().push_back(entry); }
};
