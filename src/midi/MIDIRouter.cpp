/*
 * Keeps the routes from one MIDI alias to another and turns them into each alias's thru targets.
 * Every edit takes the router's lock and then calls changed, which rebuilds at once or, inside a
 * batch, once when the outermost batch ends. A rebuild marks loops and replaces each thru target
 * list that differs. Only when something changed does it tell the MIDI manager (when the options
 * ask) and the listeners. Wherever both locks are held, the alias manager's lock is taken before
 * the router's.
 */
#include "midi/MIDIRouter.h"

#include "engine/RecordValue.h"
#include "foundation/CurrentInstance.h"
#include "foundation/ErrorMessages.h"
#include "foundation/TIniFile.h"
#include "foundation/XmlElement.h"
#include "midi/MIDIAlias.h"
#include "midi/MidiManager.h"

#include <algorithm>
#include <memory>

namespace Tr {

using Vorn::ScopedLock;
using Vorn::VString;

namespace {

// The router that is current in the process; each router enters itself on construction and, on
// destruction, leaves and restores the one before it.
Vorn::CurrentInstance<MIDIRouter>& current() {
    static Vorn::CurrentInstance<MIDIRouter> instance;
    return instance;
}

constexpr const char* kRoutesKey = "Routes";

VString numberedKey(const char* name, int n) {
    return VString::format("%s%d", name, n);
}

// Lists are equal when they hold the same alias objects in the same order, and a null list counts
// as empty; a null list and a fresh empty one therefore compare equal, and the alias is left as it
// is.
bool sameTargets(const MIDIAliasList* current, const MIDIAliasList* fresh) {
    const int currentCount = current ? current->count() : 0;
    const int freshCount = fresh ? fresh->count() : 0;
    if (currentCount != freshCount)
        return false;
    for (int i = 0; i < currentCount; ++i) {
        if (current->get(i) != fresh->get(i))
            return false;
    }
    return true;
}

} // namespace

MIDIRouter::Listener::~Listener() = default;

MIDIRouter* MIDIRouter::instance() {
    if (MIDIRouter* router = current().get())
        return router;
    return new MIDIRouter(); // becomes current; owned by the AutoDelete registry
}

MIDIRouter::MIDIRouter() : MIDIRouter(Options()) {}

// Without an alias manager in the options the process-wide one is used; as its listener the router
// learns of alias removals and changes.
MIDIRouter::MIDIRouter(const Options& options)
    : aliases_(options.aliases ? options.aliases : MIDIAliasManager::instance()), options_(options),
      routes_(this) {
    aliases_->addListener(this);
    previous_ = current().enter(this);
}

MIDIRouter::~MIDIRouter() {
    aliases_->removeListener(this);
    current().leave(this, previous_);
}

// This takes the alias manager's lock outside the router's, which keeps the lock order of rebuild
// and save.
void MIDIRouter::markReferenced(MIDIAlias* alias) {
    ScopedLock hold(&aliases_->lock());
    alias->addFlags(MIDIAlias::kReferenced);
}

int MIDIRouter::createRoute(MIDIAlias* from, MIDIAlias* to, int flags) {
    if (from)
        markReferenced(from);
    if (to)
        markReferenced(to);
    int index;
    {
        ScopedLock hold(&lock_);
        // The loop flag never comes from the caller.
        index =
            routes_.add(std::make_unique<MIDIRoute>(from, to, flags & ~MIDIRoute::kLoop))->index();
    }
    changed(false);
    return index;
}

bool MIDIRouter::modifyRoute(int index, MIDIAlias* from, MIDIAlias* to) {
    // A missing end turns the call into removeRoute, so an undeletable route stays and false is
    // returned.
    if (!from || !to)
        return removeRoute(index);
    markReferenced(from);
    markReferenced(to);
    {
        ScopedLock hold(&lock_);
        MIDIRoute* route = routes_.get(index);
        if (!route)
            return false;
        route->setEnds(from, to);
        routes_.setRebuildDue(true);
    }
    changed(false);
    return true;
}

bool MIDIRouter::removeRoute(int index) {
    {
        ScopedLock hold(&lock_);
        const MIDIRoute* route = routes_.get(index);
        if (!route || route->hasFlag(MIDIRoute::kUndeletable))
            return false;
        routes_.remove(index);
    }
    changed(false);
    return true;
}

void MIDIRouter::removeAllRoutes() {
    {
        ScopedLock hold(&lock_);
        // The loop runs backwards so that a removal does not shift the indexes still to be
        // visited.
        for (int i = routes_.count() - 1; i >= 0; --i) {
            if (!routes_.get(i)->hasFlag(MIDIRoute::kUndeletable))
                routes_.remove(i);
        }
    }
    changed(false);
}

bool MIDIRouter::setRouteFlags(int index, int flags) {
    {
        ScopedLock hold(&lock_);
        MIDIRoute* route = routes_.get(index);
        if (!route)
            return false;
        // The route's own loop bit survives. Example: a route marked as a loop given flags 0 keeps
        // its loop bit.
        route->setFlags((flags & ~MIDIRoute::kLoop) | (route->flags() & MIDIRoute::kLoop));
        routes_.setRebuildDue(true);
    }
    changed(false);
    return true;
}

int MIDIRouter::routeCount() {
    ScopedLock hold(&lock_);
    return routes_.count();
}

bool MIDIRouter::getRoute(int index, MIDIAlias*& from, MIDIAlias*& to, int& flags) {
    ScopedLock hold(&lock_);
    const MIDIRoute* route = routes_.get(index);
    if (!route)
        return false;
    from = route->from();
    to = route->to();
    flags = route->flags();
    return true;
}

void MIDIRouter::beginBatch() {
    ScopedLock hold(&lock_);
    ++batch_;
}

void MIDIRouter::endBatch() {
    bool cut;
    {
        ScopedLock hold(&lock_);
        // An endBatch without a matching beginBatch is ignored. With nested batches, only the
        // outermost one rebuilds, and only if an edit or a cut happened inside it.
        if (batch_ == 0 || --batch_ > 0 || (!routes_.rebuildDue() && !cutDue_))
            return;
        cut = cutDue_;
        cutDue_ = false;
    }
    rebuild(cut);
}

void MIDIRouter::changed(bool cut) {
    {
        ScopedLock hold(&lock_);
        if (batch_ > 0) {
            // A cut made inside a batch is remembered until endBatch, so the rebuild still reports
            // it.
            cutDue_ = cutDue_ || cut;
            routes_.setRebuildDue(true);
            return;
        }
    }
    rebuild(cut);
}

void MIDIRouter::rebuild(bool cut) {
    bool changed = cut;
    {
        ScopedLock holdAliases(&aliases_->lock());
        ScopedLock hold(&lock_);
        routes_.setRebuildDue(false);
        // changed starts as cut, so a cut is reported even when no target list differs; a change
        // in the loop marks also counts as a change.
        changed = routes_.markLoops() || changed;
        const auto lists = routes_.forwardingLists();
        // This covers every alias object, deleted ones included, so an alias that no route leaves
        // any longer gets a null list.
        for (MIDIAlias* alias : aliases_->all()) {
            const auto fresh = std::find_if(lists.begin(), lists.end(), [alias](const auto& list) {
                return list.first == alias;
            });
            const MIDIAliasList* freshList = fresh == lists.end() ? nullptr : &fresh->second;
            const std::shared_ptr<const MIDIAliasList> current = alias->thruTargets();
            if (sameTargets(current.get(), freshList))
                continue;
            // A new const copy is installed instead of editing the shared old list.
            alias->setThruTargets(freshList ? std::make_shared<const MIDIAliasList>(*freshList)
                                            : nullptr);
            changed = true;
        }
    }
    if (!changed)
        return;
    // This runs after both locks are released; the manager is the one in the options, otherwise
    // the process-wide one.
    if (options_.tellManager)
        (options_.manager ? options_.manager : MidiManager::instance())->routesChanged();
    std::vector<Listener*> listeners;
    {
        ScopedLock hold(&lock_);
        // Listeners are copied under the lock and called without it, so a listener may add or
        // remove listeners or edit routes.
        listeners = listeners_;
    }
    for (Listener* listener : listeners)
        listener->routesChanged(this);
}

void MIDIRouter::addListener(Listener* listener) {
    ScopedLock hold(&lock_);
    if (listener && std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
        listeners_.push_back(listener);
}

void MIDIRouter::removeListener(Listener* listener) {
    ScopedLock hold(&lock_);
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

void MIDIRouter::aliasListChanged() {
    bool cut;
    {
        ScopedLock hold(&lock_);
        // Routes whose end alias lost its type are cut, and the cut result makes the rebuild
        // report a change.
        cut = routes_.cutUntypedEnds();
    }
    changed(cut);
}

void MIDIRouter::aliasChanged(MIDIAlias* /*alias*/) {
    aliasListChanged();
}

void MIDIRouter::save(TIniFile& ini) {
    ScopedLock holdAliases(&aliases_->lock());
    ScopedLock hold(&lock_);
    int pairs = 0;
    // In the simple form each saved route becomes an In<n>/Out<n> pair of alias names, numbered
    // without gaps over the saved routes only, and the Routes key is removed. Otherwise the whole
    // list is one XML value and no pair is written.
    if (routes_.fitsSimpleForm()) {
        for (int i = 0; i < routes_.count(); ++i) {
            const MIDIRoute* route = routes_.get(i);
            if (!route->isSaved())
                continue;
            // names may begin with a blank or a quote, which the line parser would strip
            ini.setValue(kSection, numberedKey("In", pairs),
                         encodeRecordValue(route->from()->name()));
            ini.setValue(kSection, numberedKey("Out", pairs),
                         encodeRecordValue(route->to()->name()));
            ++pairs;
        }
        ini.removeKey(kSection, kRoutesKey);
    } else {
        ini.setValue(kSection, kRoutesKey, encodeRecordValue(routes_.toElement()->toString()));
    }
    // This removes pairs left over from an earlier save: when three pairs replace five, In3/Out3
    // and In4/Out4 go, and the XML form removes them all. The scan stops at the first missing In
    // key.
    for (int n = pairs; ini.hasKey(kSection, numberedKey("In", n)); ++n) {
        ini.removeKey(kSection, numberedKey("In", n));
        ini.removeKey(kSection, numberedKey("Out", n));
    }
}

void MIDIRouter::load(const TIniFile& ini, Vorn::ErrorMessageCallback* errors) {
    beginBatch();
    // The numbered pairs take precedence when both forms exist; reading stops at the first missing
    // In<n>.
    if (ini.hasKey(kSection, "In0")) {
        for (int n = 0; ini.hasKey(kSection, numberedKey("In", n)); ++n) {
            // Missing aliases are created and, with flags -1, marked referenced. A pair that
            // yields no alias, such as one with an empty name, is skipped.
            MIDIAlias* from = aliases_->getAlias(ini.getValue(kSection, numberedKey("In", n)),
                                                 MIDIAlias::kIn, true, -1);
            MIDIAlias* to = aliases_->getAlias(ini.getValue(kSection, numberedKey("Out", n)),
                                               MIDIAlias::kOut, true, -1);
            if (!from || !to)
                continue;
            ScopedLock hold(&lock_);
            // Routes from the simple form get default flags, while the XML form below keeps each
            // route's flags.
            routes_.add(std::make_unique<MIDIRoute>(from, to));
        }
    } else if (ini.hasKey(kSection, kRoutesKey)) {
        VString error;
        int offset = 0;
        const std::unique_ptr<Vorn::XmlElement> root =
            Vorn::XmlElement::parse(ini.getValue(kSection, kRoutesKey), error, &offset);
        if (root) {
            // the aliases are read before the router's lock is taken (lock order)
            MIDIRoutes loaded;
            // The router's lock is taken only after this call, which keeps the lock order.
            loaded.readElement(*root, *aliases_, errors);
            ScopedLock hold(&lock_);
            while (loaded.count() > 0) {
                const MIDIRoute* route = loaded.get(0);
                routes_.add(
                    std::make_unique<MIDIRoute>(route->from(), route->to(), route->flags()));
                loaded.remove(0);
            }
        } else if (errors) {
            // The position is counted from 1, so a failure at offset 0 reads "position 1".
            errors->message(Vorn::kLevelError,
                            VString::format("MIDI routes: %s, at position %d of the value.",
                                            error.c_str(), offset + 1));
        }
    }
    endBatch();
}

} // namespace Tr
