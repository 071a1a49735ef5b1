/*
 * Keeps one handler per command id and answers the state and action questions for that id from the
 * handler's rules.
 */
#include "CommandRouter.h"

#include <stdexcept>
#include <string>

void CCommandRouter::Add(TCommandHandler handler)
{
    // Checked before the insert, so a handler without an action never enters the table.
    if (!handler.execute)
        throw std::invalid_argument("command " + std::to_string(handler.id) + " has no action");
    // Copied because the handler is moved into the map.
    const unsigned id = handler.id;
    // emplace never replaces: .second is false when the id is taken.
    if (!m_Handlers.emplace(id, std::move(handler)).second)
        throw std::invalid_argument("command " + std::to_string(id) + " has a handler already");
}

void CCommandRouter::Add(std::initializer_list<TCommandHandler> handlers)
{
    // Stops at the first handler that throws; the ones before it stay registered.
    for (const TCommandHandler& handler : handlers)
        Add(handler);
}

void CCommandRouter::AddWithoutAction(std::initializer_list<unsigned> ids)
{
    for (unsigned id : ids)
        Add(TCommandHandler{id, [] { return false; }, {}, [] {}});
}

std::vector<unsigned> CCommandRouter::Ids() const
{
    std::vector<unsigned> ids;
    ids.reserve(m_Handlers.size());
    for (const auto& entry : m_Handlers)
        ids.push_back(entry.first);
    return ids;
}

bool CCommandRouter::Query(unsigned id, TCommandState& state) const
{
    const auto it = m_Handlers.find(id);
    if (it == m_Handlers.end())
        return false;
    const TCommandHandler& handler = it->second;
    state.enabled = !handler.enabled || handler.enabled();
    state.checked = handler.checked && handler.checked();
    return true;
}

TCommandState CCommandRouter::State(unsigned id) const
{
    TCommandState state;
    // An unknown id reads as disabled, unlike a default TCommandState, which is enabled.
    if (!Query(id, state))
        return TCommandState{false, false};
    return state;
}

bool CCommandRouter::Execute(unsigned id)
{
    const auto it = m_Handlers.find(id);
    if (it == m_Handlers.end())
        return false;
    const TCommandHandler& handler = it->second;
    // Asked again at run time, since the state may have changed since a menu showed it.
    if (handler.enabled && !handler.enabled())
        return false;
    handler.execute();
    return true;
}
