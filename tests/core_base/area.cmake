zev_test_area(LAYER engine LINK static CHECKS asan)
