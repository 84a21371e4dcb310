/*
 * Finds the variables set from an indicator call and settles which single call each of them stands
 * for. Candidates are gathered first, from the function bodies and then from the globals, as a
 * name and a pointer into the program's syntax tree. Only then is each expression evaluated and
 * merged into the executor's table. An entry starts as its first call and can only lose detail:
 * first its symbol, then the call itself.
 */
#include "mql5/exec/handle_variables.hpp"

#include <variant>

#include "mql5/exec/builtins.hpp"
#include "mql5/exec/executor.hpp"
#include "mql5/exec/expressions.hpp"
#include "mql5/exec/visitors.hpp"
#include "mql5/value/internal/overloaded.hpp"
#include "mql5/value/value_equality.hpp"

namespace velmar::mql5 {
namespace {

using Candidates = std::vector<std::pair<std::string, const Mql5Expr*>>;

// The expression itself must be the call: an indicator call inside a larger expression does not
// match, and neither does a callee that yields no name.
bool calls_indicator(const Mql5Expr& expr) {
  const auto* call = expr.as<expr::Call>();
  if (call == nullptr) return false;
  const std::optional<std::string_view> name = expression_name(*call->callee);
  return name && makes_indicator_handle(*name);
}

void note_declarators(const stmt::Decl& decl, Candidates& handles) {
  for (const Mql5VarDecl& v : decl.decls) {
    // The pointer leads to the initializer inside the tree, not to a copy, so the tree must stay
    // unchanged while the list is in use.
    if (v.init && calls_indicator(*v.init)) handles.emplace_back(v.name, &*v.init);
  }
}

}  // namespace

void find_indicator_handles(const Mql5Stmt& stmt, Candidates& handles) {
  const auto nested = [&](const Mql5Stmt& s) { find_indicator_handles(s, handles); };
  // Statement kinds that hold no statements end in the generic handler, which does nothing. The
  // init of a for loop is a statement of its own and may declare a handle.
  std::visit(internal::Overloaded{
                 [&](const stmt::Decl& d) { note_declarators(d, handles); },
                 [&](const stmt::If& i) {
                   nested(*i.then_branch);
                   if (i.else_branch) nested(**i.else_branch);
                 },
                 [&](const stmt::For& f) {
                   if (f.init) nested(**f.init);
                   nested(*f.body);
                 },
                 [&](const stmt::While& w) { nested(*w.body); },
                 [&](const stmt::DoWhile& d) { nested(*d.body); },
                 [&](const stmt::Switch& s) {
                   for (const Mql5Case& c : s.cases) {
                     for (const Mql5Stmt& b : c.body) nested(b);
                   }
                 },
                 [&](const stmt::Block& b) {
                   for (const Mql5Stmt& s : b.stmts) nested(s);
                 },
                 [](const auto&) {},
             },
             stmt.node);
}

void note_handle(HandleVariables& table, const std::string& name, const Shared<IndicatorCall>& call) {
  const auto [entry, added] = table.try_emplace(name, call);
  // try_emplace has already stored a new name. An empty entry has met two different calls, and no
  // later call may fill it again.
  if (added || !entry->second) return;
  const IndicatorCall& stored = **entry->second;
  if (!indicator_call_eq(stored, *call)) {
    entry->second = std::nullopt;
  } else if (!text_arg_eq(stored.symbol, call->symbol)) {
    // `stored` refers into the entry, so the copy is made before the entry is replaced.
    IndicatorCall varying = stored;
    varying.symbol = SymbolArg::other();
    entry->second = Shared(std::move(varying));
  }
}

void find_handle_variables(Mql5Executor& executor) {
  Candidates candidates;
  for (const Mql5Function& f : executor.program.functions) {
    for (const Mql5Stmt& stmt : f.body) {
      walk_statement(stmt, [&](const Mql5Expr& e) { indicator_call_of(e, candidates); });
      find_indicator_handles(stmt, candidates);
    }
  }
  for (const Mql5Global& g : executor.program.globals) {
    if (g.decl.init && calls_indicator(*g.decl.init)) candidates.emplace_back(g.decl.name, &*g.decl.init);
  }
  // The table is keyed by the bare name, so an `h` declared in two functions and a global `h`
  // merge into one entry. A value that is not an indicator handle adds nothing.
  for (const auto& [name, call] : candidates) {
    const SymbolicValue value = eval_expr(executor, *call);
    if (const auto* handle = value.as<SymbolicValue::IndicatorHandle>()) {
      note_handle(executor.handle_variables, name, handle->call);
    }
  }
}

}  // namespace velmar::mql5
