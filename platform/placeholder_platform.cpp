// Placeholder so that the library has a source until its first piece lands.
