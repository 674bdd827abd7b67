#pragma once

#include <QObject>
#include <memory>
#include <typeindex>
#include <unordered_map>

namespace yvn {

// What one session owns beyond the shared fields of the state: each subsystem's private
// bookkeeping (a small struct of that subsystem's files, made on first use) and the objects
// built for the session (children of this object). A logout replaces the whole session with
// a fresh one, so whatever a subsystem keeps here starts anew for the next account without
// anyone having to remember to clear it.
class Session : public QObject {
public:
    explicit Session(int generation) : m_generation(generation) {}
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session() override {
        // The parts first: a part may refer to an object of this session.
        m_parts.clear();
    }

    // The session generation this session began with.
    int generation() const { return m_generation; }

    // The subsystem's part `T` of this session, value-initialised on first use.
    template <typename T> T& part() {
        std::shared_ptr<void>& slot = m_parts[std::type_index(typeid(T))];
        if (!slot)
            slot = std::make_shared<T>();
        return *static_cast<T*>(slot.get());
    }

private:
    int m_generation;
    // shared_ptr<void> remembers each part's destructor, so this file needs no subsystem's.
    std::unordered_map<std::type_index, std::shared_ptr<void>> m_parts;
};

} // namespace yvn
