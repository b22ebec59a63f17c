// Nodes of random, normal, binomial and poisson: a generator per element, seeded by the counter or the seed argument.
#include "bnode.h"
#include "bstate.h"

namespace {

// The per-step arguments come first; a further argument is the seed.
fp_callback seeding(const std::vector<eholder>& args, size_t nstep, void (*counter)(void*), void (*seed)(void*, double))
{
    // With nstep = 2, two arguments select the counter version and three the seed version. The two
    // take different parameters, which the cast hides: only the seed version expects a double
    // after the state, so nstep must equal the step count given to fpanode.
    return args.size() > nstep ? reinterpret_cast<fp_callback>(seed) : reinterpret_cast<fp_callback>(counter);
}

} // namespace

// The 2 appears twice, as the node's step argument count and in seeding, and both have to change
// together. A third argument is then left over as the seed.
fnode_random::fnode_random(std::vector<eholder>& args, int start, int length)
    : fpanode(start, length, args, 2, sizeof(rng_state), seeding(args, 2, random_seed, random_seed_arg),
              reinterpret_cast<fp_callback>(random_step), nullptr)
{
}

fnode_normal::fnode_normal(std::vector<eholder>& args, int start, int length)
    : fpanode(start, length, args, 2, sizeof(normal_state), seeding(args, 2, normal_seed, normal_seed_arg),
              reinterpret_cast<fp_callback>(normal_step), nullptr)
{
}

// State size, seeding pair and step function have to belong to the same distribution, since the
// casts hide a mix-up from the compiler.
fnode_binomial::fnode_binomial(std::vector<eholder>& args, int start, int length)
    : fpanode(start, length, args, 2, sizeof(binomial_state),
              seeding(args, 2, binomial_seed, binomial_seed_arg),
              reinterpret_cast<fp_callback>(binomial_step), nullptr)
{
}

// Has one step argument, so poisson(4) seeds from the counter and poisson(4, 7) uses 7 as its
// seed.
fnode_poisson::fnode_poisson(std::vector<eholder>& args, int start, int length)
    : fpanode(start, length, args, 1, sizeof(poisson_state),
              seeding(args, 1, poisson_seed, poisson_seed_arg),
              reinterpret_cast<fp_callback>(poisson_step), nullptr)
{
}

enode* builtin_random::create(std::vector<eholder>& args, int start, int end) const
{
    return new fnode_random(args, start, end - start);
}

enode* builtin_normal::create(std::vector<eholder>& args, int start, int end) const
{
    return new fnode_normal(args, start, end - start);
}

enode* builtin_binomial::create(std::vector<eholder>& args, int start, int end) const
{
    return new fnode_binomial(args, start, end - start);
}

enode* builtin_poisson::create(std::vector<eholder>& args, int start, int end) const
{
    return new fnode_poisson(args, start, end - start);
}
