// The node of delay(x, d [, i]): a history of due points per element.
#include "bnode.h"
#include "bstate.h"
#include "engine/model.h"
#include "symref.h"

namespace {

// (x, d [, i]) becomes the step arguments x and TIME and the init arguments d, i and TIME;
// without i, x serves again. The second uses of x and TIME are not owned, so that the node
// resolves and registers what x holds once.
std::vector<eholder>& arrange(std::vector<eholder>& args)
{
    std::vector<eholder> out;
    out.reserve(5);
    enode* x = args[0].get();
    auto* time = new isnode(model::SS_TIME);
    out.push_back(std::move(args[0]));
    out.emplace_back(time);
    out.push_back(std::move(args[1]));
    if (args.size() > 2)
        out.push_back(std::move(args[2]));
    else
        out.emplace_back(x, false);
    out.emplace_back(time, false);
    args = std::move(out);
    return args;
}

} // namespace

fnode_delay::fnode_delay(std::vector<eholder>& args, int start, int length)
    : fpanode(start, length, arrange(args), 2, sizeof(delay_state), reinterpret_cast<fp_callback>(delay_init),
              reinterpret_cast<fp_callback>(delay_step), delay_free)
{
}

enode* builtin_delay::create(std::vector<eholder>& args, int start, int end) const
{
    return new fnode_delay(args, start, end - start);
}
