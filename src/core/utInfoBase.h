#pragma once
// The generic record list that item settings and test environment records are built on.

#include <QString>
#include <memory>
#include <vector>

class TInfoBase {
public:
    TInfoBase() = default;
    virtual ~TInfoBase() = default;
};

class TInfoBaseList {
public:
    virtual ~TInfoBaseList() = default;
    // Text appended to the load statement's condition; the program leaves it empty.
    QString Filter;
    std::vector<std::unique_ptr<TInfoBase>> Items;
};
