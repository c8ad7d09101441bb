; Vexal control file.
BBSTYPE LOCAL
