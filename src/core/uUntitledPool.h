// Numbers for the titles of untitled documents (Untitled1, Untitled2, ...).
#pragma once

#include <vector>

class TUntitledPool {
public:
    // The smallest positive number not in use; it is in use from now on.
    int TakeUntitledNumber();
    // Frees a number; a number the pool never handed out is ignored.
    void ReleaseUntitledNumber(int number);

private:
    std::vector<bool> m_used; // bit n-1 set while number n is in use; grows by 32
};
