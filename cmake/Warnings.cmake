# Project-wide warnings. Never -ffast-math / -Ofast: the engine relies on IEEE
# NaN and infinity behaviour. Never a global -mavx2: wide kernels carry their
# own target attributes and are chosen at run time.
add_compile_options(-Wall -Wextra -Wno-unused-parameter)
# Products and sums round separately everywhere, so vector and scalar paths agree bit for bit.
add_compile_options(-ffp-contract=off)
