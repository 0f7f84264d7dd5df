export { BASEPATH, createAppRouter, opensLibrary, opensSignedIn, routeTree, type AppRouter, type RouterContext } from './router';
